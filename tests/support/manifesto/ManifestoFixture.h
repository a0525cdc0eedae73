#pragma once

// What the manifest module's tests stand on: the MDF-e services' ground
// (authority stand-in, embedded database behind the process-wide connection,
// settings row, company, scripted user interface, pinned fiscal clock) with
// the registers, states and cities a manifest of the sample issuer draws on,
// and the steps of the emission form done headless: compose, save, send.

#include "tests/support/mdfesvc/ServicosFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>
#include <ostream>

class TManifestoDocFiscal;

// Texts in failure messages as text, not as a list of characters.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace manifesto {

// The traction vehicle of a third-party owner, the company's own traction
// vehicle, a trailer of the third-party owner; the owner, the driver and the
// insurer of the registers.
inline const QString kPlacaTerceiro = QStringLiteral("ABC1D23");
inline const QString kPlacaPropria = QStringLiteral("DEF4567");
inline const QString kPlacaReboque = QStringLiteral("GHI8J90");
inline const QString kCpfProprietario = QStringLiteral("11144477735");
inline const QString kRntrcProprietario = QStringLiteral("87654321");
inline const QString kCpfCondutor = QStringLiteral("12345678909");
inline const QString kNomeCondutor = QStringLiteral("MARIA SOUZA");
inline const int kCodigoSeguradora = 7;
inline const QString kCnpjSeguradora = QStringLiteral("04086814000141");
inline const QString kUrlQrCode = QStringLiteral("https://dfe-portal.example.br/mdfe/qrCode");

using Executar = std::function<void(const QString &sql, const QVariantList &params)>;

// The company's details, the states and cities, and the registers of the
// sample company ("1") that the module's look-ups read; the settings row's
// MDF-e series 1 and the QR-code address.
void semearCadastros(const Executar &executar);

// A new manifest as a clerk composes it: loading in São Paulo, unloading in
// Rio de Janeiro with one linked NF-e of that number, the third-party
// vehicle with its owner looked up by plate, the driver by CPF and one
// insurance (issuer responsible, insurer by code, one endorsement). Leaves
// cdsDados in insert state, ready for Save.
void comporManifesto(TManifestoDocFiscal &dm, int numeroNFe);

// Save and commit on the process-wide connection, as the form's Gravar
// (rollback and raise again on failure); the stored row_id.
int salvar(TManifestoDocFiscal &dm);
// The form's send action: a private module on the connection's database and
// transaction, BuildAndSend, then commit, or rollback and raise again.
void enviar(int rowId);

// The authority's reply to a send that refuses the manifest of that key
// (462, a manifest not closed) in an otherwise processed batch.
QByteArray rejeicao462(const QString &chave);

// The DAMDFE printing program of the station is the recording stand-in; what
// it received is read back.
class ImpressoraGravada
{
public:
    ImpressoraGravada();
    ~ImpressoraGravada();

    QStringList argumentos() const;
    QByteArray documento() const;

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
};

class ManifestoTest : public mdfesvc::ServicosTest
{
public:
    static void SetUpTestSuite();

protected:
    void SetUp() override;

    // A module as the emission form owns one (on the connection's database
    // and transaction).
    static std::shared_ptr<TManifestoDocFiscal> modulo();
    // compor + salvar.
    int novoManifesto(int numeroNFe);
    // A column of the manifest row by row_id, read in a transaction of its own.
    static QVariant colunaPorId(int rowId, const QString &coluna);
    // Requests of a service the stand-in received.
    static int pedidos(const QString &servico);
};

} // namespace manifesto
