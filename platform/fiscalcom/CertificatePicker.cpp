/*
 * Lets the user pick a certificate from a store and returns its serial. select loads the store's
 * certificates and tells the user when there are none. Otherwise it shows one tab-separated row
 * per certificate under five headers through the prompter, then maps the chosen row back to that
 * certificate's serial.
 */
#include "platform/fiscalcom/CertificatePicker.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/Prompts.h"

namespace platform::fiscalcom {

namespace {

// A 14-digit value is punctuated as 2.3.3/4-2 and an 11-digit one as 3.3.3-2, so 12345678901
// becomes 123.456.789-01; any other length, empty included, is returned unchanged.
QString formattedDocument(const QString &digits)
{
    if (digits.size() == 14) {
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4),
                 digits.mid(12, 2));
    }
    if (digits.size() == 11) {
        return QStringLiteral("%1.%2.%3-%4")
            .arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 3), digits.mid(9, 2));
    }
    return digits;
}

} // namespace

CertificatePicker::CertificatePicker(ComponentSettings settings)
    : m_settings(std::move(settings))
{}

bool CertificatePicker::select(QString &serial, int storeCode) const
{
    const CertificateStore store = CertificateStore::fromCode(storeCode, m_settings);
    const QList<CertificateInfo> certificates = store.certificates();
    const QString caption = QStringLiteral("Certificados Digitais");
    if (certificates.isEmpty()) {
        // A message set by the caller replaces the default one, which names the store's folder.
        prompter().inform(
            caption,
            m_emptyStoreMessage.isEmpty()
                ? QStringLiteral("Nenhum certificado digital encontrado no repositório %1")
                      .arg(store.folder())
                : m_emptyStoreMessage);
        return false;
    }
    const QStringList headers = {QStringLiteral("Emitido para"), QStringLiteral("CNPJ/CPF"),
                                 QStringLiteral("Número de série"), QStringLiteral("Válido de"),
                                 QStringLiteral("Válido até")};
    QStringList rows;
    // Each row joins the five columns with tabs in header order; validity dates are shown in local
    // time as day/month/year.
    for (const CertificateInfo &info : certificates) {
        const QString format = QStringLiteral("dd/MM/yyyy");
        rows << QStringList{info.subjectName,
                            formattedDocument(info.document),
                            info.serial,
                            info.notBefore.toLocalTime().toString(format),
                            info.notAfter.toLocalTime().toString(format)}
                    .join(QLatin1Char('\t'));
    }
    const std::optional<int> chosen = prompter().chooseRow(caption, headers, rows);
    // Rows were built in the order of certificates, so the index maps straight back; no choice, or
    // an index outside the list, returns false and leaves serial untouched.
    if (!chosen || *chosen < 0 || *chosen >= certificates.size())
        return false;
    serial = certificates.at(*chosen).serial;
    return true;
}

} // namespace platform::fiscalcom
