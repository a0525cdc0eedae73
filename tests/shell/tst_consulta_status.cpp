// ctest-labels: db gui
// The MDF-e status query against the authority stand-in, and the access-key
// generator it opens with F2: the report for each situation, the checks made
// before anything is sent, and keys rebuilt from their parts.

#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/shell/fmDlgConStatusMDFe.h"
#include "src/shell/fmDlgGerarChaveAcesso.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/mdfesvc/DialogosFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace svc = authority::service;
using testsupport::gui::ModalDriverScope;

namespace {

// The modulo-11 check digit of the 43 first digits, weights 2..9 from the
// right, as the authorities' manuals define it.
int digitoVerificador(const QString &chave43)
{
    int soma = 0;
    int peso = 2;
    // The sum runs from the rightmost digit leftwards. For "12": 2×2 + 1×3 = 7, and 7 % 11 = 7, so
    // the digit is 11 − 7 = 4.
    for (int i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43.at(i).digitValue() * peso;
        // Weights go 2, 3, …, 9 and then back to 2, so the ninth digit from the right is weighted
        // 2 again.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 or 10, which are not single digits, so both map to 0.
    return resto < 2 ? 0 : 11 - resto;
}

std::string s(const QString &text)
{
    // Comparisons go through std::string so gtest compares and prints plain text in its failure
    // messages.
    return text.toStdString();
}

QString textoDe(QDialog &d, const char *nome)
{
    // A label with this object name must exist somewhere under the dialog, because the result of
    // findChild is used directly.
    return d.findChild<QLabel *>(QLatin1String(nome))->text();
}

void digitar(QWidget *edit, const QString &texto)
{
    // Clearing first means the field ends up holding only what the typed keys leave after passing
    // through the edit's key handling, unlike setText.
    static_cast<QLineEdit *>(edit)->clear();
    QTest::keyClicks(edit, texto);
}

// ---- access-key generator ---------------------------------------------------------------------

class GeradorChave : public mdfesvc::DialogosTest
{
protected:
    // Fills the parts and presses "Gerar"; the key field's text.
    static QString gerar(TfrmDlgGerarChaveAcesso &d,
                         int modelo,
                         int tipo,
                         const QString &uf = QStringLiteral("SP"),
                         const QString &cnpj = QStringLiteral("12345678000195"))
    {
        // These fixed parts give the key's known prefix. State SP becomes "35", 15 Feb 2024
        // becomes "2402", series 7 becomes "007" and number 123456 becomes "000123456".
        d.edtDataEmissao->SetAsDateTime(QDateTime(QDate(2024, 2, 15), QTime()));
        d.edtSerie->SetAsInteger(7);
        d.edtNumero->SetAsInteger(123456);
        d.edtUF->setText(uf);
        d.edtCNPJ->setText(cnpj);
        d.SelecionarModelo(modelo);
        d.SelecionarTipoEmissao(tipo);
        // Whatever the key field holds after Gerar is returned. If generation is refused, that is
        // the text it held before.
        d.btnGerar->Click();
        return d.edtChaveAcesso->text();
    }
};

TEST_F(GeradorChave, OurCheckDigitAgreesWithTheManualsExample)
{
    // The worked example of the NF-e manual: its check digit is 5.
    EXPECT_EQ(digitoVerificador(QStringLiteral("5206043300991100250655012000000780026730161")), 5);
}

// For each case, tipo is the index of the emission-type radio button within that model, and
// digitoTipo is the digit expected at position 34. For example, MDF-e index 1 expects '2'.
TEST_F(GeradorChave, RebuildsTheKeyOfEachModelFromItsParts)
{
    const struct
    {
        const char *nome;
        int modelo;
        int tipo;
        QString codigoModelo;
        QChar digitoTipo;
    } casos[] = {
        {"MDF-e normal", TfrmDlgGerarChaveAcesso::MDFe, 0, QStringLiteral("58"), QLatin1Char('1')},
        {"MDF-e contingency", TfrmDlgGerarChaveAcesso::MDFe, 1, QStringLiteral("58"), QLatin1Char('2')},
        {"NF-e FS-DA", TfrmDlgGerarChaveAcesso::NFe, 1, QStringLiteral("55"), QLatin1Char('5')},
        {"NF-e SVC-RS", TfrmDlgGerarChaveAcesso::NFe, 3, QStringLiteral("55"), QLatin1Char('7')},
        {"NF-e EPEC", TfrmDlgGerarChaveAcesso::NFe, 4, QStringLiteral("55"), QLatin1Char('9')},
        {"NFC-e SVC-AN", TfrmDlgGerarChaveAcesso::NFCe, 2, QStringLiteral("65"), QLatin1Char('6')},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a fresh dialog, so no selection carries over from an earlier model.
        auto d = TfrmDlgGeneric::Create<TfrmDlgGerarChaveAcesso>();
        const QString chave = gerar(*d, c.modelo, c.tipo);
        // ASSERT ends this case here, so the indexing below never runs on a short key.
        ASSERT_EQ(chave.size(), 44) << s(chave);
        // The first 34 characters are the state (2), year and month (4), CNPJ (14), model (2),
        // series (3) and number (9): 2+4+14+2+3+9 = 34.
        EXPECT_EQ(s(chave.left(34)),
                  s(QStringLiteral("352402") + QStringLiteral("12345678000195") + c.codigoModelo
                    + QStringLiteral("007000123456")));
        // After the emission type at position 34, positions 35 to 42 hold the 8-digit numeric code
        // and position 43 holds the check digit.
        EXPECT_EQ(chave.at(34), c.digitoTipo);
        EXPECT_EQ(chave.at(43).digitValue(), digitoVerificador(chave.left(43)));
        // The same parts always give the same key; the numeric code comes
        // from the company, not from the CNPJ typed.
        EXPECT_EQ(s(gerar(*d, c.modelo, c.tipo)), s(chave));
        const QString outroEmitente
            = gerar(*d, c.modelo, c.tipo, QStringLiteral("SP"), QStringLiteral("11222333000181"));
        // Changing the CNPJ leaves the numeric code alone, but the key still changes because the
        // CNPJ is part of it.
        EXPECT_EQ(s(outroEmitente.mid(35, 8)), s(chave.mid(35, 8)));
        EXPECT_NE(s(outroEmitente), s(chave));
        // After a key is generated, Ok is the default button, so Enter accepts the dialog.
        EXPECT_TRUE(d->btnOk->Default());
    }
}

TEST_F(GeradorChave, RefusesAStateOrCnpjThatIsNone)
{
    const struct
    {
        const char *nome;
        QString uf;
        QString cnpj;
        // The expected message ends with the value as typed, so the empty cases end in ": ".
        QString erro;
    } casos[] = {
        {"no state", QString(), QStringLiteral("12345678000195"),
         QStringLiteral("A UF não foi informada ou é inválida: ")},
        {"part of the list", QStringLiteral("P,"), QStringLiteral("12345678000195"),
         QStringLiteral("A UF não foi informada ou é inválida: P,")},
        {"unknown state", QStringLiteral("XX"), QStringLiteral("12345678000195"),
         QStringLiteral("A UF não foi informada ou é inválida: XX")},
        {"no CNPJ", QStringLiteral("RJ"), QString(),
         QStringLiteral("O CNPJ não foi informado ou é inválido: ")},
        {"wrong check digits", QStringLiteral("RJ"), QStringLiteral("12345678000100"),
         QStringLiteral("O CNPJ não foi informado ou é inválido: 12345678000100")},
    };
    // One dialog serves all cases. The key field is preset to "anterior" so that each refusal can
    // be shown to leave it untouched.
    auto d = TfrmDlgGeneric::Create<TfrmDlgGerarChaveAcesso>();
    d->edtChaveAcesso->setText(QStringLiteral("anterior"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clearing the record makes erros() hold only this case's messages.
        ui->clearRecord();
        gerar(*d, TfrmDlgGerarChaveAcesso::MDFe, 0, c.uf, c.cnpj);
        ASSERT_EQ(erros().size(), 1);
        EXPECT_EQ(s(erros().first()), s(c.erro));
        EXPECT_EQ(s(d->edtChaveAcesso->text()), "anterior");
    }
}

TEST_F(GeradorChave, StartsFromTheCompanyAndFollowsTheModel)
{
    // With the default configuration, only the series is changed in tabparam. The test checks that
    // it reaches the dialog as 4.
    configurar({});
    db().execute(QStringLiteral("update tabparam set serie_nfe = 4"));
    auto d = TfrmDlgGeneric::Create<TfrmDlgGerarChaveAcesso>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Gerar Chave Acesso"));
    // The emission date starts as today's date, and the state and CNPJ start from the company
    // record.
    EXPECT_EQ(d->edtDataEmissao->GetAsDateTime().date(), QDate::currentDate());
    EXPECT_EQ(d->edtSerie->GetAsInteger(), 4);
    EXPECT_EQ(s(d->edtUF->text()), "SP");
    EXPECT_EQ(s(d->edtCNPJ->text()), "12345678000195");
    EXPECT_EQ(d->ModeloSelecionado(), TfrmDlgGerarChaveAcesso::NFe);
    EXPECT_EQ(d->TipoEmissaoSelecionado(), 0);
    // NF-e is the initial model and offers five emission types.
    EXPECT_EQ(d->radTipoEmissao->findChildren<QRadioButton *>().size(), 5);

    // Another model: its own emission types, "Normal" again, the series kept.
    d->SelecionarTipoEmissao(4);
    // The radio button is clicked by its caption, as a user would, rather than through
    // SelecionarModelo.
    for (QRadioButton *botao : d->radModelo->findChildren<QRadioButton *>())
        if (botao->text() == QLatin1String("MDF-e"))
            botao->click();
    EXPECT_EQ(d->ModeloSelecionado(), TfrmDlgGerarChaveAcesso::MDFe);
    const QList<QRadioButton *> tipos = d->radTipoEmissao->findChildren<QRadioButton *>();
    // MDF-e offers exactly two emission types, so tipos[1] is the second one.
    ASSERT_EQ(tipos.size(), 2);
    EXPECT_EQ(s(tipos[1]->text()), "Contingência");
    EXPECT_EQ(d->TipoEmissaoSelecionado(), 0);
    EXPECT_EQ(d->edtSerie->GetAsInteger(), 4);

    // Typed punctuation does not stay in the CNPJ.
    digitar(d->edtCNPJ, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(s(d->edtCNPJ->text()), "11222333000181");
}

TEST_F(GeradorChave, OkGivesTheKeyBuiltOrNoneAndCancelGivesNothing)
{
    // Scripts queued on the driver run, in order, against each modal dialog as it opens.
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgGerarChaveAcesso &>(dialog);
        EXPECT_TRUE(d.edtUF->isVisible());
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgGerarChaveAcesso"));
        // Pressing Ok without generating a key still returns true, and the "x" passed in comes
        // back empty.
        d.btnOk->Click();
    });
    QString chave = QStringLiteral("x");
    EXPECT_TRUE(GenerateAccessKeyDialog(true, chave));
    EXPECT_TRUE(chave.isEmpty());

    // The key is captured inside the script by reference so it can be compared with what the
    // dialog hands back.
    QString esperada;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgGerarChaveAcesso &>(dialog);
        // Hidden fields: the company's state and CNPJ are used.
        EXPECT_FALSE(d.edtUF->isVisible());
        EXPECT_FALSE(d.lblCNPJ->isVisible());
        d.SelecionarModelo(TfrmDlgGerarChaveAcesso::MDFe);
        d.edtNumero->SetAsInteger(9);
        for (QRadioButton *tipo : d.radTipoEmissao->findChildren<QRadioButton *>())
            EXPECT_TRUE(tipo->isVisible()) << s(tipo->text());
        d.btnGerar->Click();
        esperada = d.edtChaveAcesso->text();
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgGerarChaveAcesso-gerada"));
        d.btnOk->Click();
    });
    EXPECT_TRUE(GenerateAccessKeyDialog(false, chave));
    EXPECT_EQ(chave.size(), 44);
    EXPECT_EQ(s(chave), s(esperada));
    // The key starts with "35" because the company's state is SP.
    EXPECT_TRUE(chave.startsWith(QStringLiteral("35")));

    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgGerarChaveAcesso &>(dialog);
        d.btnGerar->Click();
        // Cancel returns false and empties the key, even after a key has been generated.
        d.btnCancela->Click();
    });
    EXPECT_FALSE(GenerateAccessKeyDialog(true, chave));
    EXPECT_TRUE(chave.isEmpty());
}

// ---- status query -----------------------------------------------------------------------------

class ConsultaStatus : public GeradorChave
{
protected:
    // Runs the dialog with the script.
    void abrir(const std::function<void(TfrmDlgConStatusMDFe &)> &script)
    {
        ModalDriverScope driver;
        // This flag proves the modal actually opened. If it did not, the script's expectations
        // would silently never run.
        bool mostrado = false;
        driver->queue([&](QDialog &d) {
            mostrado = true;
            script(static_cast<TfrmDlgConStatusMDFe &>(d));
        });
        ShowMdfeStatusDialog();
        EXPECT_TRUE(mostrado);
    }

    int consultas() const
    {
        int count = 0;
        // Only requests to the status-query service are counted, so other traffic from the fixture
        // does not disturb the totals.
        for (const authority::ReceivedRequest &r : server().requests())
            count += r.service == svc::Consulta ? 1 : 0;
        return count;
    }

    static QString resultado(TfrmDlgConStatusMDFe &d) { return d.memResultado->toPlainText(); }
};

TEST_F(ConsultaStatus, ReportsTheSituationWithTheProtocolWhereThereIsOne)
{
    const QString autorizada = autorizar(5001);
    const QString cancelada = autorizar(5002);
    const QString encerrada = autorizar(5003);
    for (const auto &[chave, estado] :
         {std::pair{cancelada, authority::ManifestStatus::Cancelled},
          std::pair{encerrada, authority::ManifestStatus::Closed}}) {
        authority::ManifestRecord record = *server().manifest(chave);
        record.status = estado;
        server().setManifest(chave, record);
    }
    const QString desconhecida = mdfedoc::sampleKey(58, 5004);
    auto comProtocolo = [&](const QString &inicio, const QString &chave) {
        // The stand-in answers in Brasília time.
        const QDate dia = server().manifest(chave)->authorisedAt.toUTC().addSecs(-3 * 3600).date();
        return inicio + QStringLiteral("\nData/Hora Recbto: ") + dia.toString(QStringLiteral("dd/MM/yyyy"))
               + QStringLiteral("\nNum Protocolo   : ") + server().manifest(chave)->protocol;
    };
    const struct
    {
        const char *nome;
        QString chave;
        QString esperado;
    } casos[] = {
        {"authorised", autorizada,
         comProtocolo(QStringLiteral("Ambiente        : Homologação\nCódigo retorno  : 100\n"
                                     "Descrição       : Autorizado o uso do MDF-e"),
                      autorizada)},
        {"cancelled", cancelada,
         comProtocolo(QStringLiteral("Ambiente        : Homologação\nCódigo retorno  : 101\n"
                                     "Descrição       : Cancelamento de MDF-e homologado"),
                      cancelada)},
        {"closed", encerrada,
         QStringLiteral("Ambiente        : Homologação\nCódigo retorno  : 132\n"
                        "Descrição       : Encerramento de MDF-e homologado")},
        {"unknown", desconhecida,
         QStringLiteral("Ambiente        : Homologação\nCódigo retorno  : 217\n"
                        "Descrição       : Rejeição: MDF-e não consta na base de dados da SEFAZ")},
    };
    abrir([&](TfrmDlgConStatusMDFe &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Consultar Status do MDF-e"));
        EXPECT_EQ(d.edtChaveAcesso->maxLength(), 44);
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            // Records are cleared per case, so each query must open and close exactly one status
            // window and turn off the wait cursor.
            ui->clearRecord();
            d.edtChaveAcesso->setText(c.chave);
            d.btnConsultar->Click();
            EXPECT_TRUE(erros().isEmpty()) << s(erros().join(QLatin1Char('|')));
            EXPECT_EQ(s(resultado(d)), s(c.esperado));
            // The last request sent must carry the typed key inside a chMDFe element.
            EXPECT_TRUE(server().requests().last().message.contains(
                ("<chMDFe>" + c.chave + "</chMDFe>").toUtf8()));
            ASSERT_EQ(ui->statusWindows().size(), 1);
            EXPECT_FALSE(ui->statusWindows().first()->open);
            EXPECT_FALSE(ui->waitCursor());
            if (c.chave == autorizada)
                testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgConStatusMDFe"));
        }
    });
}

TEST_F(ConsultaStatus, ADenialShowsItsProtocol)
{
    const QString chave = mdfedoc::sampleKey(58, 5101);
    server().queueReply(
        svc::Consulta,
        QStringLiteral("<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                       "<tpAmb>1</tpAmb><verAplic>V</verAplic><cStat>110</cStat><xMotivo>Uso "
                       "Denegado</xMotivo><cUF>35</cUF><protMDFe versao=\"3.00\"><infProt><tpAmb>1"
                       "</tpAmb><verAplic>V</verAplic><chMDFe>%1</chMDFe><dhRecbto>2024-03-05T23:"
                       "59:58-03:00</dhRecbto><nProt>935240000999999</nProt><cStat>110</cStat>"
                       "<xMotivo>Uso Denegado</xMotivo></infProt></protMDFe></retConsSitMDFe>")
            .arg(chave)
            .toUtf8());
    abrir([&](TfrmDlgConStatusMDFe &d) {
        d.edtChaveAcesso->setText(chave);
        d.btnConsultar->Click();
        // tpAmb 1 is reported as Produção. The date is 5 March in the reply's −03:00 offset,
        // whereas in UTC 23:59:58 would already be 6 March.
        EXPECT_EQ(s(resultado(d)),
                  "Ambiente        : Produção\nCódigo retorno  : 110\nDescrição       : Uso "
                  "Denegado\nData/Hora Recbto: 05/03/2024\nNum Protocolo   : 935240000999999");
    });
    EXPECT_TRUE(erros().isEmpty());
}

TEST_F(ConsultaStatus, NothingIsSentWithoutAKeyOrForAnotherModel)
{
    const QString autorizada = autorizar(5201);
    abrir([&](TfrmDlgConStatusMDFe &d) {
        d.edtChaveAcesso->setText(autorizada);
        d.btnConsultar->Click();
        // The first successful report is kept so the test can show that later failed attempts
        // leave it in place.
        const QString antes = resultado(d);
        ASSERT_FALSE(antes.isEmpty());
        // This baseline lets the test show that the refused keys below send nothing.
        const int enviadas = consultas();

        ui->clearRecord();
        // A key made only of spaces counts as missing. It raises an error message box before any
        // status window opens.
        d.edtChaveAcesso->setText(QStringLiteral("   "));
        d.btnConsultar->Click();
        ASSERT_EQ(ui->messageBoxes().size(), 1);
        EXPECT_EQ(s(ui->messageBoxes()[0].text), "A chave de acesso não foi informada.");
        EXPECT_EQ(s(ui->messageBoxes()[0].caption), "Consultar status MDF-e");
        EXPECT_EQ(ui->messageBoxes()[0].icon, ui::MessageIcon::Error);
        EXPECT_TRUE(ui->statusWindows().isEmpty());

        // A CT-e key (model 57).
        ui->clearRecord();
        // A key of model 57 is refused after a status window has opened, but before any request is
        // sent.
        d.edtChaveAcesso->setText(mdfedoc::sampleKey(57, 5202));
        d.btnConsultar->Click();
        EXPECT_EQ(s(erros().join(QLatin1Char('|'))),
                  "Erro: Modelo de documento não suportado.\r\nChave de acesso não pertence a um "
                  "MDF-e");
        EXPECT_EQ(s(resultado(d)), s(antes));
        EXPECT_EQ(consultas(), enviadas);
        ASSERT_EQ(ui->statusWindows().size(), 1);
        EXPECT_FALSE(ui->statusWindows().first()->open);
        EXPECT_FALSE(ui->waitCursor());

        // A failure of the service keeps the lines too.
        ui->clearRecord();
        // A queued HTTP 500 makes the next query fail. That failure gives exactly one error and
        // leaves the earlier report in place.
        server().queueFailure(authority::Failure::Http500, svc::Consulta);
        d.edtChaveAcesso->setText(autorizada);
        d.btnConsultar->Click();
        EXPECT_EQ(erros().size(), 1);
        EXPECT_EQ(s(resultado(d)), s(antes));
    });
}

TEST_F(ConsultaStatus, ShowsTheSettingsAndTheContingencyAuthority)
{
    db().execute(QStringLiteral("update tabparam set uf = 'PR'"));
    // Mode 0 shows "VN" as the authority, while mode 1 shows the company's state, which was set to
    // PR above.
    for (const auto &[modo, uf] : {std::pair{0, "VN"}, std::pair{1, "PR"}}) {
        SCOPED_TRACE(modo);
        // The configuration is applied before each opening, so the labels are read fresh every
        // time.
        configurar(mdfesvc::ConfiguracaoMDFe().Modo(modo));
        abrir([&](TfrmDlgConStatusMDFe &d) {
            EXPECT_EQ(s(textoDe(d, "lblUF_SEFAZ")), uf);
            EXPECT_EQ(s(textoDe(d, "lblAmbiente")), "Homologação");
            EXPECT_FALSE(textoDe(d, "lblNumSerieCert").isEmpty());
            EXPECT_TRUE(d.edtChaveAcesso->text().isEmpty());
            EXPECT_TRUE(d.memResultado->isReadOnly());
        });
    }
}

TEST_F(ConsultaStatus, F2PutsTheGeneratedKeyIntoTheField)
{
    ModalDriverScope driver;
    QString gerada;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgConStatusMDFe &>(dialog);
        // The dialog must be shown and active so that the key press reaches the focused field.
        ASSERT_TRUE(testsupport::gui::showActive(&d));
        d.edtChaveAcesso->setFocus();
        // keyClick returns only after the nested generator dialog has closed. By then the second
        // script has already set gerada.
        QTest::keyClick(d.edtChaveAcesso, Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(s(d.edtChaveAcesso->text()), s(gerada));
    });
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgGerarChaveAcesso &>(dialog);
        // Nobody logged on is not the master operator.
        EXPECT_FALSE(d.edtCNPJ->isVisible());
        d.SelecionarModelo(TfrmDlgGerarChaveAcesso::MDFe);
        d.edtNumero->SetAsInteger(77);
        d.btnGerar->Click();
        gerada = d.edtChaveAcesso->text();
        d.btnOk->Click();
    });
    ShowMdfeStatusDialog();
    // Both the status dialog and the generator it opened were driven.
    EXPECT_EQ(driver->shown().size(), 2);
    // The check confirms a full 44-digit key was generated, so the comparison made in the first
    // script used a real key.
    EXPECT_EQ(gerada.size(), 44);
}

} // namespace
