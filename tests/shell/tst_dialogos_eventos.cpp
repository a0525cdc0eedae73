// ctest-labels: db gui
// The cancellation, closing and driver-inclusion dialogs driven as a user
// drives them, against the authority stand-in and an embedded database: the
// event reaches the authority, the local row records it, a refusal is shown
// as an error and leaves the row alone, and without the right nothing opens.

#include "lib/core/uPermissoes.h"
#include "lib/core/uTypes.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxButton.h"
#include "src/shell/fmDlgCancMDFe.h"
#include "src/shell/fmDlgEncerramento.h"
#include "src/shell/fmDlgIncCondutor.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/mdfesvc/DialogosFixture.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace svc = authority::service;
using testsupport::gui::ModalDriverScope;

namespace {

const QString kJustificativa = QStringLiteral("ERRO DE DIGITACAO NO MANIFESTO");
const QString kCpf = QStringLiteral("12345678909");

// Builds an event reply that carries the given status code and reason, for server().queueReply to
// answer the next event request with. The tests expect the dialog to show the reason, verbatim, as
// its one error.
QByteArray recusaDoEvento(int cStat, const QString &xMotivo)
{
    // QString::arg fills the lowest-numbered placeholder first, so the first arg call fills %1
    // with the code and the second fills %2 with the reason.
    return QStringLiteral("<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                          "versao=\"3.00\"><infEvento><tpAmb>2</tpAmb><verAplic>V</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>%2</xMotivo></infEvento>"
                          "</retEventoMDFe>")
        .arg(cStat)
        .arg(xMotivo)
        .toUtf8();
}

// Looks up a dialog child by object name. It uses EXPECT rather than ASSERT because gtest's ASSERT
// macros only compile in functions that return void. The name is streamed into the message so a
// failure says which widget was missing.
template<class T>
T *campo(QDialog &d, const char *nome)
{
    T *w = d.findChild<T *>(QLatin1String(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

// Calls the button's Click directly, so its handler runs synchronously inside the modal callback
// and the checks right after it already see the outcome.
void clicar(QDialog &d, const char *botao)
{
    campo<TkxButton>(d, botao)->Click();
}

// Clears the edit first so the text replaces what was there. The text is then sent key by key, so
// the edit's own input limits apply: 50 characters typed into the key edit leave 44.
void digitar(QDialog &d, const char *nome, const QString &texto)
{
    TkxEdit *edit = campo<TkxEdit>(d, nome);
    edit->clear();
    QTest::keyClicks(edit, texto);
}

// Chooses the entry with the key in a lookup box as a click in its list does.
void escolher(QDialog &d, const char *nome, const QString &chave)
{
    // MatchStartsWith finds the entry whose text begins with the key, for example a municipality
    // code followed by its name.
    auto *box = campo<ui::DbLookupComboBox>(d, nome);
    const int linha = box->findText(chave, Qt::MatchStartsWith);
    // In this void helper, ASSERT only ends the helper; the test goes on, with the failure
    // recorded.
    ASSERT_GE(linha, 0) << chave.toStdString();
    box->setCurrentIndex(linha);
    // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so it is
    // emitted by hand for the dialog's handlers to react as they would to a click.
    Q_EMIT box->activated(linha);
}

class DialogosEventos : public mdfesvc::DialogosTest
{
protected:
    void SetUp() override
    {
        mdfesvc::DialogosTest::SetUp();
        // Grants only the deletion flag on each dialog's right. WithoutTheRightNoDialogOpens shows
        // that every other flag together is refused, so this flag is the one each dialog needs.
        for (const char *chave : {"CANCELAR_MDFE", "ENCERRAR_MDFE", "INC_CONDUT_MDFE"})
            conceder(QLatin1String(chave), TPermissao::FlagExcluir());
    }

    int eventosEnviados() const
    {
        int count = 0;
        for (const authority::ReceivedRequest &r : server().requests())
            count += r.service == svc::RecepcaoEvento ? 1 : 0;
        return count;
    }

    struct CasoCondutor
    {
        // Label for SCOPED_TRACE, so a failure names its case.
        const char *nome;
        QString cpf;
        QString nomeCondutor; // as the upper-case field shows it
        // The single error message the case must produce.
        QString erro;
    };
    // Types each driver into the dialog and clicks Ok: the box shows the
    // case's error and the fields stay as typed.
    void recusados(QDialog &d, const QList<CasoCondutor> &casos)
    {
        for (const CasoCondutor &c : casos) {
            SCOPED_TRACE(c.nome);
            // Clears the recorded messages per case, so erros() holds only this case's output.
            ui->clearRecord();
            digitar(d, "edtCPF", c.cpf);
            digitar(d, "edtNome", c.nomeCondutor);
            clicar(d, "btnOk");
            // Exactly one error, equal to the case's text.
            EXPECT_EQ(erros(), QStringList{c.erro});
            EXPECT_EQ(campo<TkxEdit>(d, "edtCPF")->text(), c.cpf);
            EXPECT_EQ(campo<TkxEdit>(d, "edtNome")->text(), c.nomeCondutor);
        }
    }

    // The status window came and went, and the cursor is back.
    void esperaTerminada() const
    {
        // ASSERT so that last() below is never called on an empty list.
        ASSERT_FALSE(ui->statusWindows().isEmpty());
        EXPECT_EQ(ui->statusWindows().last()->options.message,
                  QStringLiteral("Aguarde... Contatando WebService da SEFAZ"));
        // The window has closed again once the authority answered.
        EXPECT_FALSE(ui->statusWindows().last()->open);
        EXPECT_FALSE(ui->waitCursor());
    }
};

// ---- cancellation ------------------------------------------------------------------------------

TEST_F(DialogosEventos, CancellationFromTheDialogReachesTheAuthorityAndTheRow)
{
    const QString chave = autorizar(3001);
    inserirManifesto(chave);
    const QString protocolo = server().manifest(chave)->protocol;
    // Copies the authority's protocol into the local row, which is where btnAbrir reads it from
    // below.
    db().execute(QStringLiteral("update mdfe set num_protocolo = ? where chave_acesso = ?"),
                 {protocolo, chave});

    // The queued callback runs when the dialog enters its modal loop. Execute blocks until the
    // dialog closes, so the reference captures stay valid.
    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgCancMDFe"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Cancelamento de MDF-e"));
        EXPECT_EQ(campo<TkxEdit>(d, "edtChave_Acesso")->text(), chave);
        EXPECT_EQ(campo<TkxEdit>(d, "edtJustif")->text(), kJustificativaInicial);
        EXPECT_EQ(campo<QLabel>(d, "lblAmbiente")->text(), QStringLiteral("Homologação"));
        // "Num. Prot." fills the protocol from the stored manifest.
        clicar(d, "btnAbrir");
        EXPECT_EQ(campo<TkxEdit>(d, "edtNumProt")->text(), protocolo);
        // Typed in lower case to show the stored justification is upper-cased.
        digitar(d, "edtJustif", kJustificativa.toLower());
        // Sends the cancellation event while the dialog is still open.
        clicar(d, "btnCancelar");
        // Emptied for another key.
        EXPECT_TRUE(campo<TkxEdit>(d, "edtChave_Acesso")->text().isEmpty());
        EXPECT_TRUE(campo<TkxEdit>(d, "edtNumProt")->text().isEmpty());
        EXPECT_EQ(campo<TkxEdit>(d, "edtJustif")->text(), kJustificativaInicial);
    });
    // No protocol is passed here; it comes only from btnAbrir.
    TfrmDlgCancMDFe::Execute(chave, QString());

    EXPECT_EQ(erros(), QStringList());
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Cancelled);
    // Status C marks the row as cancelled.
    EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("C"));
    EXPECT_EQ(coluna(chave, QStringLiteral("num_protocolo_canc")).toString(),
              server().manifest(chave)->eventProtocol);
    // Typed in lower case, kept in upper case.
    EXPECT_EQ(coluna(chave, QStringLiteral("justificativa_canc")).toString(), kJustificativa);
    EXPECT_TRUE(coluna(chave, QStringLiteral("dh_cancelamento")).toDateTime().isValid());
    EXPECT_TRUE(ui->messageTexts().contains(QStringLiteral("Cancelamento efetuado com sucesso")));
    esperaTerminada();
}

TEST_F(DialogosEventos, CancellationRefusedByTheAuthorityIsShownAndChangesNothing)
{
    const QString chave = autorizar(3002);
    inserirManifesto(chave);
    // A snapshot of the whole row, compared afterwards to prove that no column changed.
    const QVariantMap antes = linha(chave);
    const QString protocolo = server().manifest(chave)->protocol;
    // The next event request is answered with this refusal instead of being accepted.
    server().queueReply(
        svc::RecepcaoEvento,
        recusaDoEvento(220, QStringLiteral("Rejeição: Prazo de cancelamento superior")));

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        digitar(d, "edtJustif", kJustificativa);
        clicar(d, "btnCancelar");
        // The fields stay for another try.
        EXPECT_EQ(campo<TkxEdit>(d, "edtChave_Acesso")->text(), chave);
        EXPECT_EQ(campo<TkxEdit>(d, "edtNumProt")->text(), protocolo);
    });
    // The protocol is passed in, so btnAbrir is not needed.
    TfrmDlgCancMDFe::Execute(chave, protocolo);

    // The refused event did go out, exactly once.
    EXPECT_EQ(eventosEnviados(), 1);
    EXPECT_EQ(erros(), QStringList{QStringLiteral("Rejeição: Prazo de cancelamento superior")});
    EXPECT_EQ(linha(chave), antes);
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Authorised);
    EXPECT_FALSE(ui->messageTexts().contains(QStringLiteral("Cancelamento efetuado com sucesso")));
    esperaTerminada();
}

TEST_F(DialogosEventos, CancellationChecksItsFieldsBeforeAskingTheAuthority)
{
    // Each case fails exactly one check. The key "   " is only blanks and counts as missing, so
    // blanks are not a key. The key "3524" passes, so that check only asks for presence. "CURTA
    // DEMAIS" has 12 characters, below the minimum of 15.
    const struct
    {
        const char *nome;
        QString chave;
        QString protocolo;
        QString justificativa;
        QString erro;
    } casos[] = {
        {"no key",
         QStringLiteral("   "),
         QStringLiteral("935240000000001"),
         kJustificativa,
         QStringLiteral("A chave de acesso não foi informada.")},
        {"no protocol",
         QStringLiteral("3524"),
         QStringLiteral("  "),
         kJustificativa,
         QStringLiteral("O número do protocolo não foi informado.")},
        {"short justification",
         QStringLiteral("3524"),
         QStringLiteral("935240000000001"),
         QStringLiteral("CURTA DEMAIS"),
         QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ui->clearRecord();
        // A fresh driver per case, because each Execute opens a new dialog.
        ModalDriverScope driver;
        driver->queue([&](QDialog &d) {
            digitar(d, "edtJustif", c.justificativa);
            clicar(d, "btnCancelar");
            // After a local refusal the typed justification stays in place.
            EXPECT_EQ(campo<TkxEdit>(d, "edtJustif")->text(), c.justificativa);
        });
        TfrmDlgCancMDFe::Execute(c.chave, c.protocolo);
        EXPECT_EQ(erros(), QStringList{c.erro});
        // No status window was opened, so no call to the authority started.
        EXPECT_TRUE(ui->statusWindows().isEmpty());
    }
    // Across all three cases nothing reached the event service.
    EXPECT_EQ(eventosEnviados(), 0);
}

TEST_F(DialogosEventos, CancellationFieldsKeepTheirLimitsAndAnUnknownKeyKeepsTheProtocol)
{
    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        // 50 characters typed, 44 kept: the key edit stops input at its limit.
        digitar(d, "edtChave_Acesso", QString(50, QLatin1Char('1')));
        EXPECT_EQ(campo<TkxEdit>(d, "edtChave_Acesso")->text().size(), 44);
        digitar(d, "edtNumProt", QString(20, QLatin1Char('2')));
        // The protocol edit keeps 17 of 20.
        EXPECT_EQ(campo<TkxEdit>(d, "edtNumProt")->text().size(), 17);
        digitar(d, "edtNumProt", QStringLiteral("123"));
        // The key does not match a stored manifest, so btnAbrir warns and leaves the typed
        // protocol alone.
        clicar(d, "btnAbrir");
        EXPECT_EQ(campo<TkxEdit>(d, "edtNumProt")->text(), QStringLiteral("123"));
    });
    TfrmDlgCancMDFe::Execute(QString(), QString());

    // The warning is the only message, so opening with empty arguments raises none.
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(ui->messages()[0].caption, QStringLiteral("Aviso"));
    EXPECT_EQ(ui->messages()[0].text, QStringLiteral("MDF-e não encontrado"));
}

// ---- rights ------------------------------------------------------------------------------------

TEST_F(DialogosEventos, WithoutTheRightNoDialogOpens)
{
    const struct
    {
        const char *direito;
        // Opens one dialog with placeholder arguments. The right is refused before any dialog is
        // shown, so the arguments are never used.
        std::function<void()> abrir;
    } casos[] = {
        {"CANCELAR_MDFE",
         [] {
             TfrmDlgCancMDFe::Execute(QString(), QString());
         }},
        {"ENCERRAR_MDFE",
         [] {
             TfrmDlgEncerramento::Execute(QStringLiteral("1"), QStringLiteral("2"), {}, {});
         }},
        {"INC_CONDUT_MDFE",
         [] {
             TfrmDlgIncCondutor::Execute(QStringLiteral("1"));
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.direito);
        // Every right but deletion is not enough.
        novoOperador();
        // Every flag except deletion.
        conceder(QLatin1String(c.direito), TPermissao::TodasAsFlags() & ~TPermissao::FlagExcluir());
        ModalDriverScope driver;
        try {
            c.abrir();
            // Reached only if opening did not throw.
            ADD_FAILURE() << "no exception";
        } catch (const uTypes::ESecurityPolicyError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Acesso negado"));
        }
        // No dialog reached its modal loop.
        EXPECT_TRUE(driver->shown().isEmpty());
    }
}

// ---- closing -----------------------------------------------------------------------------------

TEST_F(DialogosEventos, ClosingFromTheDialogReachesTheAuthorityAndTheRow)
{
    const QString chave = autorizar(3101);
    inserirManifesto(chave);
    const QString protocolo = server().manifest(chave)->protocol;

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Encerramento"));
        EXPECT_EQ(campo<QLabel>(d, "lblChaveAcesso")->text(), chave);
        EXPECT_EQ(campo<QLabel>(d, "lblNumProtocolo")->text(), protocolo);
        // The preset state shows and its municipalities are the list.
        auto *uf = campo<ui::DbLookupComboBox>(d, "dlcbUF");
        // The dialog starts on the state passed as the third argument of Execute.
        EXPECT_EQ(uf->keyValue().toString(), QStringLiteral("RJ"));
        auto *cidade = campo<ui::DbLookupComboBox>(d, "dlcbCidade");
        // RJ has two municipalities in the fixture data and none is preselected, because the
        // fourth argument is a null QVariant.
        EXPECT_EQ(cidade->count(), 2);
        EXPECT_TRUE(cidade->keyValue().isNull());
        // Another state and back follows the list.
        escolher(d, "dlcbUF", QStringLiteral("SP"));
        // Choosing SP reloads the city list with its single municipality. Going back to RJ
        // restores its two.
        EXPECT_EQ(cidade->count(), 1);
        escolher(d, "dlcbUF", QStringLiteral("RJ"));
        escolher(d, "dlcbCidade", QStringLiteral("3304557"));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgEncerramento"));
        clicar(d, "btnOk");
        // A successful Ok does not close the dialog.
        EXPECT_TRUE(d.isVisible());
    });
    TfrmDlgEncerramento::Execute(chave, protocolo, QStringLiteral("RJ"), QVariant());

    EXPECT_EQ(erros(), QStringList());
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Closed);
    // The last request carries the chosen municipality next to its state's code.
    EXPECT_TRUE(server().requests().last().message.contains("<cUF>33</cUF><cMun>3304557</cMun>"));
    // Status F marks the row as closed.
    EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("F"));
    EXPECT_EQ(coluna(chave, QStringLiteral("num_protocolo_encer")).toString(),
              server().manifest(chave)->eventProtocol);
    EXPECT_TRUE(coluna(chave, QStringLiteral("dh_encerramento")).toDateTime().isValid());
    EXPECT_TRUE(ui->messageTexts().contains(QStringLiteral("Encerramento concluído com sucesso")));
    esperaTerminada();
}

// The state's municipalities in the order a clerk reads them: a name whose
// letter has an accent, its first letter's too, among the plain ones.
TEST_F(DialogosEventos, ClosingListsTheStatesMunicipalitiesInAlphabeticalOrder)
{
    // Adds MG to the states so the dialog can list its municipalities.
    db().execute(QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values "
                                "('MG', '31', 'MINAS GERAIS')"));
    const QStringList esperado = municipiosDeMinas();
    // Deletes the MG cities and state however the test ends, so later tests see the tables as
    // before.
    const auto limpar = qScopeGuard([] {
        db().execute(QStringLiteral("delete from cidade where uf_cod_ibge = '31'"));
        db().execute(QStringLiteral("delete from regioes where auf = 'MG'"));
    });

    QStringList nomes;
    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        const QAbstractItemModel *lista = campo<ui::DbLookupComboBox>(d, "dlcbCidade")->model();
        // Column 1 of the lookup model holds the municipality names.
        for (int linha = 0; linha < lista->rowCount(); ++linha)
            nomes << lista->index(linha, 1).data().toString();
        // Cancel closes the dialog without sending anything; only the list mattered.
        clicar(d, "btnCancela");
    });
    TfrmDlgEncerramento::Execute(QStringLiteral("31240111222333000181580010000000011000000010"),
                                 QStringLiteral("131240000000001"),
                                 QStringLiteral("MG"),
                                 QVariant());
    // Compared as joined strings so a failure prints both orders side by side.
    EXPECT_EQ(nomes.join(QLatin1Char('|')).toStdString(),
              esperado.join(QLatin1Char('|')).toStdString());
}

TEST_F(DialogosEventos, ClosingRefusedOrIncompleteChangesNothing)
{
    const QString chave = autorizar(3102);
    inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    const QString protocolo = server().manifest(chave)->protocol;

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        // No municipality chosen: nothing is sent.
        clicar(d, "btnOk");
        // Ok without a municipality is refused locally with this one message.
        EXPECT_EQ(
            erros(),
            QStringList{QStringLiteral("O código do município não foi informado corretamente")});
        EXPECT_EQ(eventosEnviados(), 0);
        EXPECT_TRUE(ui->statusWindows().isEmpty());

        ui->clearRecord();
        // Queued only after the local refusal, so this reply answers the second Ok.
        server().queueReply(svc::RecepcaoEvento,
                            recusaDoEvento(631, QStringLiteral("Rejeição: Encerramento inválido")));
        // A valid municipality makes the request reach the authority, which then refuses it.
        escolher(d, "dlcbCidade", QStringLiteral("3301009"));
        clicar(d, "btnOk");
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Rejeição: Encerramento inválido")});
    });
    TfrmDlgEncerramento::Execute(chave, protocolo, QStringLiteral("RJ"), QVariant());

    // Only the second Ok sent an event.
    EXPECT_EQ(eventosEnviados(), 1);
    EXPECT_EQ(linha(chave), antes);
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Authorised);
    esperaTerminada();
}

TEST_F(DialogosEventos, ClosingAManifestOnlyTheAuthorityKnowsEndsWithItsProtocol)
{
    const QString chave = autorizar(3103);
    const QString protocolo = server().manifest(chave)->protocol;
    // Answers yes to the confirmation the dialog asks for such a manifest.
    ui->queueConfirmation(true);

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) { clicar(d, "btnOk"); });
    // State and municipality are preset, so Ok can send at once.
    TfrmDlgEncerramento::Execute(chave, protocolo, QStringLiteral("SP"), QStringLiteral("3550308"));

    // The dialog asks exactly one confirmation.
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(ui->confirmations()[0].caption, QStringLiteral("Encerrar MDF-e"));
    EXPECT_EQ(erros(), QStringList());
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Closed);
    const QString evento = server().manifest(chave)->eventProtocol;
    bool protocoloMostrado = false;
    // The event protocol must appear inside some message, whatever text surrounds it.
    for (const QString &texto : ui->messageTexts())
        protocoloMostrado = protocoloMostrado || texto.contains(evento);
    EXPECT_TRUE(protocoloMostrado) << ui->messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui->messageTexts().contains(QStringLiteral("Encerramento concluído com sucesso")));
}

// ---- driver inclusion --------------------------------------------------------------------------

TEST_F(DialogosEventos, DriverFromTheDialogReachesTheAuthorityAndTheRoadModal)
{
    const QString chave = autorizar(3201);
    const int rowId = inserirManifesto(chave);
    const QString joana = QStringLiteral("52998224725");
    // A registered driver, so leaving the CPF field can fill in the name and phone.
    db().execute(QStringLiteral("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, "
                                "nome, cpf, fone) values (901, 1, ?, 'JOSE DA SILVA', ?, "
                                "'21999990000')"),
                 {mdfesvc::kEmpresa, kCpf});

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        auto &dialogo = static_cast<TfrmDlgIncCondutor &>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Inclusão de Condutor"));
        EXPECT_EQ(campo<QLabel>(d, "lblChaveAcesso")->text(), chave);
        // Leaving the CPF fills the driver from the register.
        digitar(d, "edtCPF", kCpf);
        // Called directly, because moving focus out of the edit is not simulated.
        dialogo.edtCPFExit();
        EXPECT_EQ(campo<TkxEdit>(d, "edtNome")->text(), QStringLiteral("JOSE DA SILVA"));
        EXPECT_EQ(campo<TkxEdit>(d, "edtFone")->text(), QStringLiteral("21999990000"));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgIncCondutor"));
        clicar(d, "btnOk");
        // After a successful inclusion the dialog stays open with its fields emptied.
        EXPECT_TRUE(d.isVisible());
        // Emptied for another driver, who goes in by an inclusion of their own.
        EXPECT_TRUE(campo<TkxEdit>(d, "edtCPF")->text().isEmpty());
        EXPECT_TRUE(campo<TkxEdit>(d, "edtNome")->text().isEmpty());
        // This CPF is not registered, so the name is typed by hand.
        digitar(d, "edtCPF", joana);
        digitar(d, "edtNome", QStringLiteral("JOANA PEREIRA"));
        clicar(d, "btnOk");
        EXPECT_TRUE(campo<TkxEdit>(d, "edtCPF")->text().isEmpty());
    });
    TfrmDlgIncCondutor::Execute(chave);

    EXPECT_EQ(erros(), QStringList());
    const authority::ManifestRecord naSefaz = *server().manifest(chave);
    // Both drivers reached the authority, in the order they were included.
    EXPECT_EQ(naSefaz.driverCpfs, (QStringList{kCpf, joana}));
    ASSERT_EQ(naSefaz.events.size(), 2);
    // Each inclusion is its own event, with sequence numbers 1 and 2.
    EXPECT_EQ(naSefaz.events[0].sequence, 1);
    EXPECT_EQ(naSefaz.events[1].sequence, 2);
    // The road-modal driver rows of this manifest, reached through the modal row that points at
    // the manifest row.
    const QList<QVariantList> rows = db().select(
        QStringLiteral("select c.nome, c.cpf, c.fone, c.num_protocolo from "
                       "mdfe_modal_rodo_condutor c inner join mdfe_modal_rodoviario r on "
                       "(r.row_id = c.mdfe_modal_rodo_row_id) where r.mdfe_row_id = ? order by "
                       "c.row_id"),
        {rowId});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(rows[0][1].toString(), kCpf);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("21999990000"));
    // Each local row keeps the protocol of the event that included it.
    EXPECT_EQ(rows[0][3].toString(), naSefaz.events[0].protocol);
    EXPECT_EQ(rows[1][1].toString(), joana);
    EXPECT_EQ(rows[1][3].toString(), naSefaz.events[1].protocol);
    EXPECT_TRUE(ui->messageTexts().contains(QStringLiteral("Condutores incluidos com sucesso")));
    esperaTerminada();
}

// The same driver asked twice, and a driver of the manifest's own list: the
// authority receives one inclusion, and the manifest lists each driver once.
TEST_F(DialogosEventos, DriverAlreadyOnTheManifestIsRefusedWithItsName)
{
    const QString chave = autorizar(3203);
    const int rowId = inserirManifesto(chave);
    // Puts kCpf on the manifest's local driver list before the dialog opens.
    inserirCondutor(rowId, QStringLiteral("JOSE DA SILVA"), kCpf);
    const QString joana = QStringLiteral("52998224725");

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        digitar(d, "edtCPF", joana);
        digitar(d, "edtNome", QStringLiteral("JOANA PEREIRA"));
        clicar(d, "btnOk");
        EXPECT_EQ(erros(), QStringList());
        // The first inclusion of this driver reaches the authority.
        EXPECT_EQ(eventosEnviados(), 1);

        // Both cases are refused locally. In the second, only "JOSE" is typed, yet the message
        // shows "JOSE DA SILVA", the name already on the manifest, with the CPF formatted.
        recusados(d,
                  {{"added a moment ago",
                    joana,
                    QStringLiteral("JOANA PEREIRA"),
                    QStringLiteral("O condutor JOANA PEREIRA (CPF 529.982.247-25) já consta neste "
                                   "MDF-e. Nada foi enviado à SEFAZ.")},
                   {"in the manifest's own list",
                    kCpf,
                    QStringLiteral("JOSE"),
                    QStringLiteral("O condutor JOSE DA SILVA (CPF 123.456.789-09) já consta neste "
                                   "MDF-e. Nada foi enviado à SEFAZ.")}});
    });
    TfrmDlgIncCondutor::Execute(chave);

    // The two refusals sent nothing more.
    EXPECT_EQ(eventosEnviados(), 1);
    // kCpf was never sent; the authority knows only the driver included here.
    EXPECT_EQ(server().manifest(chave)->driverCpfs, QStringList{joana});
    const QList<QVariantList> rows = db().select(
        QStringLiteral("select c.cpf from mdfe_modal_rodo_condutor c inner join "
                       "mdfe_modal_rodoviario r on (r.row_id = c.mdfe_modal_rodo_row_id) where "
                       "r.mdfe_row_id = ? order by c.row_id"),
        {rowId});
    // Locally the existing driver comes first, then the new one, each once.
    EXPECT_EQ(rows, (QList<QVariantList>{{kCpf}, {joana}}));
}

TEST_F(DialogosEventos, DriverIsCheckedBeforeAndRefusalsAreShown)
{
    const QString chave = autorizar(3202);
    const int rowId = inserirManifesto(chave);

    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        // A one-letter name, an empty CPF and wrong check digits are all refused before sending;
        // the last two give the same message.
        recusados(d,
                  {{"one-letter name",
                    kCpf,
                    QStringLiteral("J"),
                    QStringLiteral("O nome do condutor não foi informado corretamente")},
                   {"no CPF",
                    QString(),
                    QStringLiteral("JOSE"),
                    QStringLiteral("O CPF do condutor é inválido")},
                   {"wrong check digits",
                    QStringLiteral("12345678900"),
                    QStringLiteral("JOSE"),
                    QStringLiteral("O CPF do condutor é inválido")}});
        EXPECT_EQ(eventosEnviados(), 0);

        // Sixty letters are a name; the authority's refusal is shown.
        ui->clearRecord();
        server().queueReply(svc::RecepcaoEvento,
                            recusaDoEvento(631, QStringLiteral("Rejeição: Duplicidade")));
        digitar(d, "edtCPF", kCpf);
        // A name of 60 letters passes the local name check and reaches the authority.
        digitar(d, "edtNome", QString(60, QLatin1Char('A')));
        clicar(d, "btnOk");
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Rejeição: Duplicidade")});
        // After a refusal the fields keep what was typed.
        EXPECT_EQ(campo<TkxEdit>(d, "edtCPF")->text(), kCpf);
    });
    TfrmDlgIncCondutor::Execute(chave);

    EXPECT_EQ(eventosEnviados(), 1);
    // No driver was added at the authority or locally.
    EXPECT_TRUE(server().manifest(chave)->driverCpfs.isEmpty());
    EXPECT_TRUE(db().select(QStringLiteral("select c.row_id from mdfe_modal_rodo_condutor c "
                                           "inner join mdfe_modal_rodoviario r on (r.row_id = "
                                           "c.mdfe_modal_rodo_row_id) where r.mdfe_row_id = ?"),
                            {rowId})
                    .isEmpty());
    esperaTerminada();
}

} // namespace
