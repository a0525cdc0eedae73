// ctest-labels: db gui
// The list of manifests not yet closed against the authority stand-in and an
// embedded database: what the authority holds open with the local status of
// each key, closing one from the list, an empty answer, a refusal, and an
// interrupted query.

#include "lib/core/uPermissoes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SoapClient.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxButton.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/shell/fmDlgConsultarNaoEncerrados.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/mdfesvc/DialogosFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>

namespace svc = authority::service;
using testsupport::gui::ModalDriverScope;

namespace {

QByteArray recusaDaConsulta(int cStat, const QString &xMotivo)
{
    return QStringLiteral("<retConsMDFeNaoEnc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                          "versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>V</verAplic><cStat>%1</cStat>"
                          "<xMotivo>%2</xMotivo><cUF>35</cUF></retConsMDFeNaoEnc>")
        .arg(cStat)
        .arg(xMotivo)
        .toUtf8();
}

// One row of the dialog's dataset as the tests compare it: the ChaveAcesso, NumProtocolo and
// Status fields as strings. The defaulted == compares all three fields, which lets whole
// QList<Linha> values be checked with EXPECT_EQ.
struct Linha
{
    QString chave;
    QString protocolo;
    QString status;
    bool operator==(const Linha &) const = default;
};

// gtest calls PrintTo to show a Linha in failure output, so a mismatch prints the key, protocol
// and status instead of raw bytes.
void PrintTo(const Linha &l, std::ostream *os)
{
    *os << l.chave.toStdString() << " " << l.protocolo.toStdString() << " "
        << l.status.toStdString();
}

// Walks the dataset from first to eof and collects each row, then puts the cursor back where the
// dialog had it. The result is sorted by key, so a comparison does not depend on the order in
// which the rows arrived.
QList<Linha> linhas(TfrmDlgConsultarNaoEncerrados &d)
{
    QList<Linha> result;
    platform::db::ClientDataSet *cds = d.cdsMDFe;
    // An empty dataset has no current row to mark, so no bookmark is taken. The null mark left
    // here also tells the restore step below to do nothing.
    const QByteArray marca = cds->isEmpty() ? QByteArray() : cds->bookmark();
    for (cds->first(); !cds->eof(); cds->next())
        result.append({cds->fieldByName(QStringLiteral("ChaveAcesso"))->asString(),
                       cds->fieldByName(QStringLiteral("NumProtocolo"))->asString(),
                       cds->fieldByName(QStringLiteral("Status"))->asString()});
    // Going back to the marked row keeps a locate made before the read in force, so the read
    // cannot change which manifest the dialog acts on.
    if (!marca.isEmpty())
        cds->gotoBookmark(marca);
    // The expected lists in the tests are written in ascending key order to match this sort.
    std::sort(result.begin(), result.end(), [](const Linha &a, const Linha &b) {
        return a.chave < b.chave;
    });
    return result;
}

// Fixture for the dialog tests. It grants the right to close manifests and records every manifest
// opened through aberto, so that TearDown can close them at the authority again.
class NaoEncerrados : public mdfesvc::DialogosTest
{
protected:
    void SetUp() override
    {
        mdfesvc::DialogosTest::SetUp();
        // Without this grant the list's close action would be checked against a user who lacks the
        // closing permission.
        conceder(QStringLiteral("ENCERRAR_MDFE"), TPermissao::FlagExcluir());
    }

    void TearDown() override
    {
        // What a test left open at the authority would show in the next one.
        for (const QString &chave : std::as_const(m_abertos)) {
            authority::ManifestRecord record = *server().manifest(chave);
            record.status = authority::ManifestStatus::Closed;
            server().setManifest(chave, record);
        }
        mdfesvc::DialogosTest::TearDown();
    }

    // Authorizes manifest number numero and keeps its key for TearDown. A test that calls
    // autorizar directly, as for 4004, must close that manifest itself.
    QString aberto(int numero)
    {
        const QString chave = autorizar(numero);
        m_abertos << chave;
        return chave;
    }

    QString protocolo(const QString &chave) const { return server().manifest(chave)->protocol; }

    // Runs the dialog with the script.
    void abrir(const std::function<void(TfrmDlgConsultarNaoEncerrados &)> &script)
    {
        // For as long as this scope lives, the modal dialog opened by ShowOpenMdfeList goes to the
        // queued script and is not shown to a user.
        ModalDriverScope driver;
        // Set only inside the script, so the test fails if the dialog never opened.
        bool mostrado = false;
        driver->queue([&](QDialog &d) {
            mostrado = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Listagem dos MDFe's não encerrados"));
            script(static_cast<TfrmDlgConsultarNaoEncerrados &>(d));
        });
        ShowOpenMdfeList();
        EXPECT_TRUE(mostrado);
    }

    // Keys of the manifests opened through aberto and still to be closed in TearDown.
    QStringList m_abertos;
};

// Four manifests: a local row with E, a local row with X, no local row, and one closed at the
// authority. The expected text is "Emitido", "Emitido em contingência" and "Não existe no banco
// local", and the closed one is left out.
TEST_F(NaoEncerrados, ListsTheOpenManifestsWithTheirLocalStatus)
{
    const QString emitido = aberto(4001);
    inserirManifesto(emitido, QStringLiteral("E"));
    const QString contingencia = aberto(4002);
    inserirManifesto(contingencia, QStringLiteral("X"));
    const QString desconhecido = aberto(4003);
    // Closed at the authority: not listed.
    const QString encerrado = autorizar(4004);
    authority::ManifestRecord record = *server().manifest(encerrado);
    record.status = authority::ManifestStatus::Closed;
    server().setManifest(encerrado, record);

    const QList<Linha> esperadas{
        {emitido, protocolo(emitido), QStringLiteral("Emitido")},
        {contingencia, protocolo(contingencia), QStringLiteral("Emitido em contingência")},
        {desconhecido, protocolo(desconhecido), QStringLiteral("Não existe no banco local")},
    };
    abrir([&](TfrmDlgConsultarNaoEncerrados &d) {
        // Before any consult there are no rows, so closing is off and btnAjuda serves as the
        // Consultar button.
        EXPECT_FALSE(d.actEncerrar->isEnabled());
        EXPECT_FALSE(d.btnEncerrar->isEnabled());
        EXPECT_FALSE(d.btnOk->isVisible());
        EXPECT_EQ(d.btnAjuda->Caption(), QStringLiteral("&Consultar"));
        d.btnAjuda->Click();
        EXPECT_EQ(linhas(d), esperadas);
        // Rows exist now, so the action and its button turn on together.
        EXPECT_TRUE(d.actEncerrar->isEnabled());
        EXPECT_TRUE(d.btnEncerrar->isEnabled());
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgConsultarNaoEncerrados"));
        // A second consult replaces the rows.
        d.btnAjuda->Click();
        EXPECT_EQ(linhas(d), esperadas);
    });

    EXPECT_EQ(erros(), QStringList());
    // One status window for each click of Consultar, because the list is consulted twice.
    ASSERT_EQ(ui->statusWindows().size(), 2);
    const testsupport::StatusWindowRecord &janela = *ui->statusWindows().first();
    EXPECT_EQ(janela.options.message,
              QStringLiteral("Aguarde, processando... Obtendo dados junto a SEFAZ"));
    // A set onInterrupt means the window offers Interromper, which the interruption tests press.
    EXPECT_TRUE(bool(janela.options.onInterrupt));
    // value(0) gives an empty string if nothing was posted, so a missing message fails this
    // comparison instead of crashing the test.
    EXPECT_EQ(janela.messages.value(0), QStringLiteral("Aguarde, processando... Carregando dados"));
    EXPECT_FALSE(janela.open);
    // The company's CNPJ was asked for.
    EXPECT_TRUE(server().requests().last().message.contains(
        QStringLiteral("<CNPJ>%1</CNPJ>").arg(mdfesvc::kCnpj).toUtf8()));
}

// Two open manifests, of which only chave has a local row. The other checks that closing touches
// only the chosen one.
TEST_F(NaoEncerrados, ClosesTheChosenManifestThroughTheClosingDialog)
{
    const QString outro = aberto(4101);
    const QString chave = aberto(4102);
    inserirManifesto(chave, QStringLiteral("E"));

    // The driver hands out the two scripts in order: first the list, then the closing dialog that
    // btnEncerrar opens from inside the first script.
    ModalDriverScope driver;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgConsultarNaoEncerrados &>(dialog);
        d.btnAjuda->Click();
        // locate makes chave the current row. The closing dialog's labels show that the close acts
        // on that row.
        ASSERT_TRUE(d.cdsMDFe->locate(QStringLiteral("ChaveAcesso"), chave));
        d.btnEncerrar->Click();
        // The list is not refreshed afterwards.
        EXPECT_EQ(linhas(d).size(), 2);
    });
    driver->queue([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Encerramento"));
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lblChaveAcesso"))->text(), chave);
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lblNumProtocolo"))->text(),
                  protocolo(chave));
        // No state or municipality is preset.
        auto *uf = d.findChild<ui::DbLookupComboBox *>(QStringLiteral("dlcbUF"));
        EXPECT_TRUE(uf->keyValue().isNull());
        // The state is set first and then the city code, both through the lookup keys.
        uf->setKeyValue(QStringLiteral("RJ"));
        d.findChild<ui::DbLookupComboBox *>(QStringLiteral("dlcbCidade"))
            ->setKeyValue(QStringLiteral("3304557"));
        d.findChild<TkxButton *>(QStringLiteral("btnOk"))->Click();
    });
    ShowOpenMdfeList();

    EXPECT_EQ(driver->shown().size(), 2);
    EXPECT_EQ(erros(), QStringList());
    // Only the chosen key is closed at the authority. Its local status column reads F, while the
    // other manifest stays authorised.
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Closed);
    EXPECT_EQ(server().manifest(outro)->status, authority::ManifestStatus::Authorised);
    EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("F"));
}

// Nothing is opened, so the authority holds no open manifest. Its text reaches the user as a
// message and not through erros().
TEST_F(NaoEncerrados, NoneOpenSaysSoWithTheAuthoritysText)
{
    abrir([&](TfrmDlgConsultarNaoEncerrados &d) {
        d.btnAjuda->Click();
        EXPECT_TRUE(linhas(d).isEmpty());
        EXPECT_FALSE(d.actEncerrar->isEnabled());
    });
    EXPECT_EQ(erros(), QStringList());
    EXPECT_EQ(ui->messageTexts(),
              QStringList{
                  QStringLiteral("Consulta Não Encerrados não localizou MDF-e nessa situação")});
}

TEST_F(NaoEncerrados, ARefusalOrFailureIsAnErrorNotAnEmptyList)
{
    aberto(4201);
    // A case's erro is compared in full. If it is empty, the test only checks that exactly one
    // error was raised.
    const struct
    {
        const char *nome;
        std::function<void()> preparar;
        QString erro; // empty: any text
    } casos[] = {
        {"refusal",
         [&] {
             server().queueReply(svc::ConsNaoEnc,
                                 recusaDaConsulta(215, QStringLiteral("Rejeição: Falha no schema XML")));
         },
         QStringLiteral("Erro: 215-Rejeição: Falha no schema XML\r\nAmbiente: 2")},
        {"server error", [&] { server().queueFailure(authority::Failure::Http500, svc::ConsNaoEnc); },
         QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the UI record, so the message and status window checks after the loop see only
        // this case.
        ui->clearRecord();
        abrir([&](TfrmDlgConsultarNaoEncerrados &d) {
            d.btnAjuda->Click();
            EXPECT_EQ(linhas(d).size(), 1);
            // Runs after one successful consult, so only the second request meets the refusal or
            // failure. The third consult gets a normal answer again, which shows the queued reply
            // or failure is used once.
            c.preparar();
            d.btnAjuda->Click();
            // The dialog stays usable: the next consult lists again.
            EXPECT_TRUE(linhas(d).isEmpty());
            EXPECT_FALSE(d.actEncerrar->isEnabled());
            ASSERT_EQ(erros().size(), 1);
            if (!c.erro.isEmpty()) {
                EXPECT_EQ(erros().first().toStdString(), c.erro.toStdString());
            }
            d.btnAjuda->Click();
            EXPECT_EQ(linhas(d).size(), 1);
        });
        // Neither failure ends up among the messages, and each status window is closed afterwards.
        EXPECT_TRUE(ui->messageTexts().isEmpty());
        for (const auto &janela : ui->statusWindows())
            EXPECT_FALSE(janela->open);
    }
}

TEST_F(NaoEncerrados, InterromperStopsTheQueryCooperatively)
{
    aberto(4301);
    aberto(4302);
    // "Interromper" is pressed while the request is under way.
    int chamadas = 0;
    // Installs a hook that runs while a transfer is under way and keeps the previous hook so it
    // can be restored. On the first call, if a status window exists, the hook presses Interromper
    // there; it always returns nullopt.
    const auto anterior = platform::fiscalcom::setTransferPoll([&]() -> std::optional<QString> {
        if (chamadas++ == 0 && !ui->statusWindows().isEmpty())
            ui->statusWindows().last()->interrupt();
        return std::nullopt;
    });

    abrir([&](TfrmDlgConsultarNaoEncerrados &d) {
        d.btnAjuda->Click();
        // An interrupted consult lists nothing, even though two manifests are open.
        EXPECT_TRUE(linhas(d).isEmpty());
    });
    platform::fiscalcom::setTransferPoll(anterior);

    // The hook ran at least once, so the interruption came while the transfer was in progress.
    EXPECT_GT(chamadas, 0);
    EXPECT_EQ(erros(), QStringList{QStringLiteral("Operação cancelada pelo usuário")});
    ASSERT_EQ(ui->statusWindows().size(), 1);
    EXPECT_FALSE(ui->statusWindows().first()->open);
}

// A closing the authority registered whose reply was lost, and a driver
// inclusion that never reached it: the consult settles both while the
// authority answers, says what it found, and sends no event.
TEST_F(NaoEncerrados, EventsWithoutAReplyAreSettledWhenTheListIsConsulted)
{
    // The authority records this closing but its reply is dropped, so CloseManifest throws even
    // though the manifest is Closed there.
    const QString encerrado = aberto(4401);
    inserirManifesto(encerrado, QStringLiteral("E"));
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoEvento);
    EXPECT_THROW(
        TServicosMDFe().CloseManifest(
            {encerrado, protocolo(encerrado), QStringLiteral("RJ"), QStringLiteral("3304557")}),
        platform::fiscalcom::ComponentError);
    const QString comCondutor = aberto(4402);
    inserirManifesto(comCondutor, QStringLiteral("E"));
    // This inclusion is dropped before processing, so the authority never learns of it.
    server().queueFailure(authority::Failure::DropBeforeProcessing, svc::RecepcaoEvento);
    EXPECT_THROW(TServicosMDFe().IncludeDriver({comCondutor,
                                                QStringLiteral("JOSE DA SILVA"),
                                                QStringLiteral("12345678909"),
                                                QString()}),
                 platform::fiscalcom::ComponentError);
    ASSERT_EQ(server().manifest(encerrado)->status, authority::ManifestStatus::Closed);
    ui->clearRecord();
    server().clearRequests();

    abrir([&](TfrmDlgConsultarNaoEncerrados &d) {
        d.btnAjuda->Click();
        // Closed at the authority: listed no more.
        EXPECT_EQ(linhas(d),
                  (QList<Linha>{{comCondutor, protocolo(comCondutor), QStringLiteral("Emitido")}}));
    });

    EXPECT_EQ(erros(), QStringList());
    // Both leftovers are settled by consulting, with no event sent again.
    for (const authority::ReceivedRequest &r : server().requests())
        EXPECT_NE(r.service, svc::RecepcaoEvento);
    EXPECT_EQ(coluna(encerrado, QStringLiteral("status")).toString(), QStringLiteral("F"));
    // The closing protocol the authority gave is copied into the local row.
    const QString protocoloEncerramento = server().manifest(encerrado)->eventProtocol;
    EXPECT_EQ(coluna(encerrado, QStringLiteral("num_protocolo_encer")).toString(),
              protocoloEncerramento);
    EXPECT_TRUE(EventosPendentes(encerrado).isEmpty());
    EXPECT_TRUE(EventosPendentes(comCondutor).isEmpty());
    // A single message tells the user about both settled events.
    ASSERT_EQ(ui->messageTexts().size(), 1);
    const QString texto = ui->messageTexts().first();
    EXPECT_TRUE(texto.contains(QStringLiteral("O encerramento do MDF-e já estava registrado na "
                                              "SEFAZ com o protocolo ")
                               + protocoloEncerramento))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("A inclusão do condutor JOSE DA SILVA (CPF "
                                              "12345678909) pedida em ")))
        << texto.toStdString();
}

// "Interromper" while the events are settled: what was settled by then is
// stored and told before the query ends as cancelled, and the key not yet
// reached keeps its mark for another time.
TEST_F(NaoEncerrados, InterromperWhileSettlingTellsWhatWasSettled)
{
    // Three keys, each with a closing that the authority recorded but whose reply was lost, so
    // each keeps a pending mark.
    QStringList chaves;
    for (int numero : {4501, 4502, 4503}) {
        const QString chave = aberto(numero);
        inserirManifesto(chave, QStringLiteral("E"));
        server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoEvento);
        EXPECT_THROW(TServicosMDFe().CloseManifest(
                         {chave, protocolo(chave), QStringLiteral("RJ"), QStringLiteral("3304557")}),
                     platform::fiscalcom::ComponentError);
        chaves << chave;
    }
    ui->clearRecord();
    // Pressed once one key is settled (its mark gone, committed), while
    // the next one's situation is asked.
    const auto marcas = [] {
        return db().scalar(QStringLiteral("select count(*) from mdfe_evento_pendente")).toInt();
    };
    const auto anterior = platform::fiscalcom::setTransferPoll([&]() -> std::optional<QString> {
        // While the count stays at 2, every poll presses Interromper again, not only the first
        // one.
        if (marcas() == 2 && !ui->statusWindows().isEmpty())
            ui->statusWindows().last()->interrupt();
        return std::nullopt;
    });
    abrir([&](TfrmDlgConsultarNaoEncerrados &d) { d.btnAjuda->Click(); });
    platform::fiscalcom::setTransferPoll(anterior);

    EXPECT_EQ(erros(), QStringList{QStringLiteral("Operação cancelada pelo usuário")});
    QStringList resolvidas;
    QStringList marcadas;
    for (const QString &chave : std::as_const(chaves))
        (EventosPendentes(chave).isEmpty() ? resolvidas : marcadas) << chave;
    // Exactly two keys end up with no mark and one keeps its mark. The kept key must be missing
    // from the message, while each settled key is named there and reads F.
    ASSERT_EQ(resolvidas.size(), 2) << "settled after the interruption or not at all";
    ASSERT_EQ(marcadas.size(), 1);
    ASSERT_EQ(ui->messageTexts().size(), 1) << "what was settled was not told";
    const QString texto = ui->messageTexts().first();
    for (const QString &chave : std::as_const(resolvidas)) {
        EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("F"));
        EXPECT_TRUE(texto.contains(chave)) << texto.toStdString();
    }
    EXPECT_FALSE(texto.contains(marcadas.first())) << texto.toStdString();
}

} // namespace
