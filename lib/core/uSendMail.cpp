/*
 * Builds a whole multipart/mixed mail in memory and sends it with libcurl's SMTP upload. SendMail
 * checks its inputs and calls ComposeMessage, which writes the headers, the base64 HTML part and
 * one base64 part per attachment; header text outside ASCII becomes RFC 2047 encoded words.
 * SendMail then builds an smtp or smtps URL from InicioTls, takes the envelope recipients from the
 * same list the To header uses, and lets libcurl pull the bytes through ReadMessage from an
 * Upload. CurlHandle owns the easy handle and the recipient list, and frees both when SendMail
 * leaves by return or by exception.
 */
#include "lib/core/uSendMail.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/Exception.h"
#include "lib/core/UserInterface.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uLoggerImpl.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <optional>
#include <utility>

namespace {

const QByteArray CRLF = "\r\n";

bool IsAscii(const QString &text)
{
    // This checks UTF-16 code units, so any surrogate also counts as non-ASCII.
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// RFC 2047 encoded words of at most 75 characters, folded onto new lines.
QByteArray EncodedWords(const QString &text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Keep a surrogate pair together: a word must hold whole characters.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        // The 45-byte cap keeps a word within 75 characters: 45 bytes give 60 base64 characters,
        // plus 10 for the prefix and 2 for the suffix, which makes 72. A character of up to 4
        // bytes that would pass the cap starts the next word instead.
        if (chunk.size() + bytes.size() > 45) {
            words << "=?utf-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << "=?utf-8?B?" + chunk.toBase64() + "?=";
    // Each word after the first goes on a continuation line that starts with a space. Decoders
    // drop the whitespace between adjacent encoded words. Empty text gives an empty result.
    return words.join("\r\n ");
}

// A header value on one line: a line break or other control character in a
// subject, name or address would otherwise start a header (or an SMTP
// command) of its own.
QString OneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        // Tab, CR, LF and DEL all become spaces here.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return line;
}

QByteArray HeaderText(const QString &text)
{
    // toLatin1 is exact here because every code unit is below 0x80.
    return IsAscii(text) ? text.toLatin1() : EncodedWords(text);
}

QByteArray QuotedName(const QString &name)
{
    if (!IsAscii(name))
        return EncodedWords(name);
    QString quoted = name;
    // The backslashes are doubled first, so that the backslash added before each quote is not
    // doubled too. For example, a"b becomes "a\"b".
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray Base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    // The reserve allows 2 bytes for each full line of 76 characters, plus 2 for the last partial
    // line.
    lines.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + CRLF;
    return lines;
}

QByteArray RfcDate(const QDateTime &now)
{
    // The offset is in minutes. Example: -10800 s gives -180, which is written as "-0300".
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? u'-' : u'+')
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps the day and month names in English, as the date header needs.
    return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + u' ' + zone)
        .toLatin1();
}

// The file's content type: the three the program names by their exact
// extension, any other as the MIME database knows it.
QByteArray AttachmentType(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    // The match is case-sensitive, so ".JPG" goes to the MIME database. MatchExtension looks only
    // at the name and never reads the file.
    if (extension == QStringLiteral(".jpg"))
        return "image/jpeg";
    if (extension == QStringLiteral(".pdf"))
        return "application/pdf";
    if (extension == QStringLiteral(".png"))
        return "image/png";
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

QByteArray AttachmentPart(const QString &path, int number, const QByteArray &boundary)
{
    QFile file(path);
    // The exception names the path and Qt's reason. It leaves ComposeMessage and SendMail before
    // any connection is made.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // The whole file is read into memory.
    const QByteArray content = file.readAll();

    const QString name = QFileInfo(path).fileName();
    QByteArray nameParameter;
    QByteArray fileNameParameter;
    // An ASCII name is quoted in both parameters. Any other name puts encoded words in name and
    // the RFC 2231 percent-encoded form in filename*.
    if (IsAscii(name)) {
        nameParameter = "name=" + QuotedName(name);
        fileNameParameter = "filename=" + QuotedName(name);
    } else {
        nameParameter = "name=\"" + EncodedWords(name) + '"';
        fileNameParameter = "filename*=utf-8''" + QUrl::toPercentEncoding(name);
    }

    QByteArray part = "--" + boundary + CRLF;
    part += "Content-Type: " + AttachmentType(path) + ";\r\n\t" + nameParameter + CRLF;
    part += "Content-Transfer-Encoding: base64" + CRLF;
    part += "Content-Disposition: attachment;\r\n\t" + fileNameParameter + CRLF;
    // The number is the attachment's index in the caller's list, so the first one is <AnexoNro0>.
    part += "Content-ID: <AnexoNro" + QByteArray::number(number) + '>' + CRLF;
    // This blank line ends the part's headers.
    part += CRLF;
    part += Base64Lines(content);
    return part;
}

// The entries of a recipient list ("Ana <ana@x.com>, b@y.com"), split at
// the commas outside quotes and angle brackets.
QStringList RecipientEntries(const QString &recipients)
{
    QStringList entries;
    QString current;
    bool quoted = false;
    int angle = 0;
    auto flush = [&] {
        const QString entry = current.trimmed();
        current.clear();
        if (!entry.isEmpty())
            entries << entry;
    };
    // A quote toggles quoting, and brackets count depth only outside quotes. Every character
    // except a splitting comma is kept. Example: "\"Silva, Ana\" <a@x>, b@y" gives two entries.
    for (QChar c : recipients) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            ++angle;
        else if (c == u'>' && !quoted && angle > 0)
            --angle;
        if (c == u',' && !quoted && angle == 0)
            flush();
        else
            current += c;
    }
    flush();
    return entries;
}

// Where an entry has an address in angle brackets: the positions of the brackets.
std::optional<std::pair<qsizetype, qsizetype>> AngleAddress(const QString &entry)
{
    const qsizetype open = entry.lastIndexOf(u'<');
    const qsizetype close = entry.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return std::make_pair(open, close);
    return std::nullopt;
}

// The addresses of a recipient list: the part inside <> where there is one.
QStringList Addresses(const QString &recipients)
{
    QStringList addresses;
    for (const QString &entry : RecipientEntries(recipients)) {
        const auto angle = AngleAddress(entry);
        // An entry without brackets is used whole; flush has already trimmed it.
        const QString address
            = angle ? entry.mid(angle->first + 1, angle->second - angle->first - 1).trimmed()
                    : entry;
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

// The To header: an entry outside ASCII has only its display name encoded,
// so that its address stays readable to every mail program.
QByteArray ToHeader(const QString &recipients)
{
    QList<QByteArray> entries;
    for (const QString &entry : RecipientEntries(recipients)) {
        const auto angle = AngleAddress(entry);
        // An all-ASCII entry goes as written. If only the part from '<' on is ASCII, the name
        // loses its outer quotes and is encoded alone. Otherwise the whole entry becomes encoded
        // words.
        if (IsAscii(entry)) {
            entries << entry.toLatin1();
        } else if (angle && IsAscii(entry.mid(angle->first))) {
            QString name = entry.left(angle->first).trimmed();
            if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
                name = name.mid(1, name.size() - 2);
            const QByteArray address = entry.mid(angle->first).toLatin1();
            entries << (name.isEmpty() ? address : QuotedName(name) + ' ' + address);
        } else {
            entries << EncodedWords(entry);
        }
    }
    return entries.join(", ");
}

QByteArray ComposeMessage(const TSMTPData &settings,
                          const QString &recipients,
                          const QString &subject,
                          const QString &htmlBody,
                          const QStringList &attachments)
{
    // Every body line is base64, which has no '-', so no content line can look like a boundary
    // line.
    const QByteArray boundary
        = "=_Part_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);

    const QString name = OneLine(settings.NomeAmigavel);
    QByteArray message;
    message += "From: ";
    // With an empty name the header holds only the bracketed address.
    if (!name.isEmpty())
        message += QuotedName(name) + ' ';
    message += '<' + OneLine(settings.Email).trimmed().toUtf8() + '>' + CRLF;
    // Line breaks are removed before the list is split, so only the folds of encoded words break
    // this header.
    message += "To: " + ToHeader(OneLine(recipients)) + CRLF;
    message += "Subject: " + HeaderText(OneLine(subject)) + CRLF;
    message += "Date: " + RfcDate(QDateTime::currentDateTime()) + CRLF;
    message += "MIME-Version: 1.0" + CRLF;
    message += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + '"' + CRLF;
    message += CRLF;

    message += "--" + boundary + CRLF;
    message += "Content-Type: text/html; charset=\"utf-8\"" + CRLF;
    message += "Content-Transfer-Encoding: base64" + CRLF;
    message += CRLF;
    // Base64 makes the HTML's bytes and line lengths irrelevant to SMTP.
    message += Base64Lines(htmlBody.toUtf8());

    // A blank entry (a list read from text often ends in one) names no file;
    // the others keep their place in the Content-ID numbering.
    for (int i = 0; i < attachments.size(); ++i) {
        if (!attachments.at(i).trimmed().isEmpty())
            message += AttachmentPart(attachments.at(i), i, boundary);
    }
    // The closing boundary ends in "--".
    message += "--" + boundary + "--" + CRLF;
    return message;
}

// The message bytes and how many of them libcurl has already taken.
struct Upload
{
    QByteArray data;
    qsizetype position = 0;
};

// libcurl calls this repeatedly. Each call copies at most size*count bytes from position onward.
// Once all bytes are sent it returns 0, which ends the upload.
size_t ReadMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype left = upload->data.size() - upload->position;
    const qsizetype n = qMin(room, left);
    memcpy(buffer, upload->data.constData() + upload->position, static_cast<size_t>(n));
    upload->position += n;
    return static_cast<size_t>(n);
}

class CurlHandle
{
public:
    CurlHandle()
        : m_curl(curl_easy_init())
    {}
    ~CurlHandle()
    {
        // curl_slist_free_all accepts a null list, so a handle with no recipients is fine.
        curl_slist_free_all(m_recipients);
        if (m_curl)
            curl_easy_cleanup(m_curl); // says QUIT and disconnects when connected
    }
    CURL *get() const { return m_curl; }
    void addRecipient(const QByteArray &address)
    {
        // curl_slist_append copies the string, so the temporary passed in may go right after.
        m_recipients = curl_slist_append(m_recipients, address.constData());
    }
    curl_slist *recipients() const { return m_recipients; }

private:
    CURL *m_curl;
    curl_slist *m_recipients = nullptr;
};

} // namespace

TSMTPInicioTls InicioTls(const TSMTPData &settings)
{
    // Without UsaSSL, Criptografia is ignored.
    if (!settings.UsaSSL)
        return TSMTPInicioTls::Nenhum;
    switch (settings.Criptografia) {
    case TSMTPCriptografia::SSL:
        return TSMTPInicioTls::Imediato;
    case TSMTPCriptografia::TLS:
        return TSMTPInicioTls::StartTls;
    case TSMTPCriptografia::Automatica:
        break;
    }
    // Automatica: port 465 gives TLS from the first byte. Any other port, including 0, gives
    // STARTTLS.
    return settings.SmtpServerPort == 465 ? TSMTPInicioTls::Imediato : TSMTPInicioTls::StartTls;
}

void SendMail(const TSMTPData &settings,
              const QString &recipients,
              const QString &subject,
              const QString &htmlBody,
              const QStringList &attachments,
              bool showSuccess,
              const TSendMailOptions &options)
{
    // Blank recipients or server return quietly, with no error and no message.
    if (recipients.trimmed().isEmpty() || settings.SmtpServer.trimmed().isEmpty())
        return;

    if (!net::IsConnected())
        throw Exception(QStringLiteral("Não conectado à internet"));

    // Port 0 passes this check and leaves the port out of the URL.
    if (settings.SmtpServerPort < 0 || settings.SmtpServerPort > 65535)
        throw ERangeError(QStringLiteral("Range check error"));

    Upload upload;
    // Composing comes before connecting, so a missing attachment fails without touching the
    // network.
    upload.data = ComposeMessage(settings, recipients, subject, htmlBody, attachments);

    const TSMTPInicioTls inicioTls = InicioTls(settings);
    const bool implicitTls = inicioTls == TSMTPInicioTls::Imediato;
    const bool startTls = inicioTls == TSMTPInicioTls::StartTls;

    net::detail::EnsureCurlInitialised();
    // Declared before the handle: libcurl may write into it until the handle is gone.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The handle is destroyed before errorBuffer, since locals go in reverse order.
    CurlHandle handle;
    CURL *curl = handle.get();
    if (!curl)
        throw Exception(QStringLiteral("Não foi possível iniciar o cliente SMTP"));

    QString host = settings.SmtpServer.trimmed();
    // An IPv6 literal must be bracketed in a URL: "::1" becomes "[::1]".
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    QString url = (implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host;
    if (settings.SmtpServerPort > 0)
        url += u':' + QString::number(settings.SmtpServerPort);
    // The path names the client in EHLO.
    url += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(GetLocalComputerName()));
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray from = '<' + OneLine(settings.Email).trimmed().toUtf8() + '>';
    // The envelope recipients come from the bare addresses, each wrapped in angle brackets.
    for (const QString &address : Addresses(OneLine(recipients)))
        handle.addRecipient('<' + address.toUtf8() + '>');
    const QByteArray user = settings.Usuario.toUtf8();
    const QByteArray password = settings.Senha.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    if (options.readTimeoutMs > 0) {
        // The read limit is a low-speed rule: the transfer aborts after below 1 byte/s for the
        // limit rounded up to seconds. Example: 1500 ms gives 2 s.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(
            curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((options.readTimeoutMs + 999) / 1000));
    }
    net::detail::ApplyTls(curl);
    // With STARTTLS, CURLUSESSL_ALL makes a server that refuses TLS an error. For an smtps URL the
    // scheme already encrypts, so NONE is set.
    curl_easy_setopt(
        curl, CURLOPT_USE_SSL, static_cast<long>(startTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (settings.RequerAutenticacao) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // "AUTH=*" lets libcurl choose any mechanism the server offers.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=*");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, handle.recipients());
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));

    // This blocks until the exchange ends. A failure is thrown with the code and libcurl's text.
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        throw net::detail::ErrorFor(code, errorBuffer);

    // The message is shown only after libcurl has reported success.
    if (showSuccess)
        ui::userInterface().showMessage(ui::MessageKind::Information,
                                        QStringLiteral("Enviar email"),
                                        QStringLiteral("Email enviado com sucesso"));
}
