// ctest-labels: db gui
// The emission form driven as a clerk drives it, on an embedded database
// against the authority stand-in: a manifest composed in its pages, saved,
// sent, printed, extended by a driver and closed; the rights that refuse an
// action; what is offered for each state; opening by number; copy and paste;
// an authorisation that could not be kept in a file.

#include "lib/core/uPermissoes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/os/SafeFile.h"
#include "src/controls/Application.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/kxButton.h"
#include "src/data/dmUsuarios.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeGuarda.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"
#include "src/shell/frEmiPercurso.h"
#include "src/shell/frEmiVeiculo.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uEmiManifestoRegras.h"
#include "src/shell/uSeletorLista.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include "ui_fmEmiManifestoDocFiscal.h"
#include "ui_frEmiDocumentos.h"
#include "ui_frEmiPercurso.h"
#include "ui_frEmiRodoviario.h"
#include "ui_frEmiSeguro.h"
#include "ui_frEmiTotais.h"
#include "ui_frEmiVeiculo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <functional>

#include <unistd.h>

using namespace manifesto;

// The screenshots show the form as the program shows it: under its own
// application object, with its icon.
QApplication *mdfeMakeTestApplication(int &argc, char **argv)
{
    return new ui::Application(argc, argv);
}

class EmissaoDoManifesto : public ManifestoTest
{
protected:
    void SetUp() override
    {
        ManifestoTest::SetUp();
        m_usuarios = TBizObj::New<TUsuarios>(nullptr);
        m_usuarios->SetCarregarPermissoes(false);
        darDireitos({});
        m_usuariosAntes = SetUsuarios(m_usuarios.get());
        TfrmEmiManifestoDocFiscal::SetPastaCopia(m_pastaCopia.path());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1040, 900);
        testsupport::gui::showActive(m_area.get());
        form = TfrmToolBarForm::Create<TfrmEmiManifestoDocFiscal>(m_area.get());
        form->showMaximized();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        m_area.reset();
        TfrmEmiManifestoDocFiscal::DialogosEvento() = {};
        TfrmEmiManifestoDocFiscal::SetPastaCopia({});
        SetUsuarios(m_usuariosAntes);
        m_usuarios.reset();
        ManifestoTest::TearDown();
    }

    void darDireitos(const QStringList &menos)
    {
        TPermissoes &p = m_usuarios->Permissoes();
        p.Clear();
        for (const char *chave : {"MDFE",
                                  "ENVIAR_MDFE",
                                  "ENCERRAR_MDFE",
                                  "CANCELAR_MDFE",
                                  "INC_CONDUT_MDFE",
                                  "VEICULOS",
                                  "CONDUTOR_VEIC",
                                  "NOTASSAIDA",
                                  "NOTASCOMPRA",
                                  "SEGURADORA"}) {
            const QString key = QLatin1String(chave);
            if (!menos.contains(key))
                p.Add(std::make_shared<TPermissao>(key, TPermissao::TodasAsFlags(), QString()));
        }
    }

    TManifestoDocFiscal &dm() { return form->Modulo(); }
    // Sends the stored manifest to the authority as the send does, but
    // stores nothing of it: a send whose reply the program never kept. The
    // key and the signed document sent.
    void enviarSemGravar(int rowId, QString &chave, QString &assinado)
    {
        ASSERT_TRUE(dm().Find(rowId));
        auto doc = TMDFeFactory::CreateMDFe(3);
        const QDateTime agora = TRelogioFiscal::Agora();
        dm().FillDocument(*doc, EncodeDataHora(agora.date(), agora.time()));
        int lote = 0;
        TmdfeRetornoEnvio retorno;
        ASSERT_EQ(TMDFeProxy::SendMDFe(*doc, lote, assinado, retorno), 0);
        chave = doc->infMDFe.ID;
    }
    platform::db::Field *campo(platform::db::DataSet *ds, const char *nome)
    {
        return ds->fieldByName(QLatin1String(nome));
    }
    // A row appended to a list with these values and posted.
    void linha(platform::db::DataSet *ds,
               std::initializer_list<std::pair<const char *, QVariant>> valores)
    {
        ds->append();
        for (const auto &[nome, valor] : valores)
            campo(ds, nome)->setValue(valor);
        ds->post();
    }
    // The last error box's text (the application's error handler).
    QString ultimoErro() const
    {
        return ui->messageBoxes().isEmpty() ? QString() : ui->messageBoxes().last().text;
    }
    void clicar(QToolButton *botao)
    {
        form->ClicarBotao(botao);
        QApplication::processEvents();
    }
    void pagina(TDCPage *page)
    {
        form->pgcPrincipal->SetActivePage(page);
        QApplication::processEvents();
    }
    // Types into a bound edit and leaves it, as the clerk does.
    void digitar(QWidget *edit, const QString &texto)
    {
        testsupport::gui::showActive(m_area.get());
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, texto);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // The manifest as the clerk composes it in the pages.
    void compor()
    {
        clicar(form->tbIncluir);
        ASSERT_EQ(dm().cdsDados->state(), platform::db::DataSetState::Insert);
        EXPECT_EQ(form->edtNumDoc->text(), QStringLiteral("(Auto)"));
        EXPECT_FALSE(form->edtNumDoc->isEnabled());

        // 1. Route: ends in RJ, loads in São Paulo (the company's city is preselected).
        Ui::frEmiPercurso &p = *form->frPercurso->Controles;
        const int rj = p.cboUFFim->findText(QStringLiteral("RIO DE JANEIRO"));
        ASSERT_GE(rj, 0);
        p.cboUFFim->setCurrentIndex(rj);
        emit p.cboUFFim->activated(rj); // chosen in the list
        QApplication::processEvents();
        EXPECT_EQ(campo(dm().cdsDados, "uf_fim")->asString(), QStringLiteral("RJ"));
        EXPECT_EQ(p.dlcbCidadeCarreg->currentText(), QStringLiteral("SAO PAULO"));
        QTest::mouseClick(p.btnIncluirUFCarreg, Qt::LeftButton);
        EXPECT_EQ(dm().cdsMunCarrega->recordCount(), 1);
        EXPECT_EQ(
            gradesmanifesto::TextoDaCelula(p.dbgMunCarrega, QStringLiteral("cidade_descricao")),
            QStringLiteral("SAO PAULO"));

        ASSERT_TRUE(p.dlcbUfsPercurso->SetKeyValue(QStringLiteral("MG")));
        QTest::mouseClick(p.btnIncluirUFPercurso, Qt::LeftButton);
        EXPECT_EQ(dm().cdsInfPercurso->recordCount(), 1);
        EXPECT_EQ(gradesmanifesto::TextoDaCelula(p.dbgInfPercurso, QStringLiteral("anomeuf")),
                  QStringLiteral("MINAS GERAIS"));

        // 2. Road: RNTRC, the vehicle by plate, a driver by F3.
        pagina(form->tbsRodoviario);
        digitar(form->Rodoviario->edtRNTRC, QStringLiteral("12345678"));
        Ui::frEmiVeiculo &v = *form->frVeiculo->Controles;
        digitar(v.edtPlacaVeiculo, kPlacaTerceiro);
        EXPECT_EQ(campo(dm().cdsModalRodoviario, "veiculo_renavam")->asString(),
                  QStringLiteral("12345678901"))
            << "the plate looks the vehicle up";
        EXPECT_EQ(v.edtNomeProp->text(), QStringLiteral("JOSE DA SILVA"));

        v.dbgCondutores->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(gradesmanifesto::SelecionarCampo(v.dbgCondutores, QStringLiteral("cpf")));
        bool pesquisou = false;
        m_modal->queue([&](QDialog &dialog) {
            pesquisou = true;
            auto &d = static_cast<TfrmDlgPesquisaCondutorVeiculo &>(dialog);
            d.cboCampo->setCurrentIndex(1);
            d.cboCampoChange();
            d.edtWhat->setText(QStringLiteral("MARIA"));
            d.btnPesquisar->Click();
            d.btnOk->Click();
            QApplication::processEvents();
        });
        QTest::keyClick(v.dbgCondutores, Qt::Key_F3);
        QApplication::processEvents();
        EXPECT_TRUE(pesquisou) << "F3 in the CPF column opens the driver search";
        EXPECT_EQ(ultimoErro(), QString());
        if (platform::db::isEditing(*dm().cdsCondutorVeiculo))
            dm().cdsCondutorVeiculo->post();
        ASSERT_EQ(dm().cdsCondutorVeiculo->recordCount(), 1);
        EXPECT_EQ(campo(dm().cdsCondutorVeiculo, "cpf")->asString(), kCpfCondutor);
        EXPECT_EQ(campo(dm().cdsCondutorVeiculo, "nome")->asString(), kNomeCondutor);

        // 3. Documents: unloading in Rio de Janeiro and one NF-e typed in its grid.
        pagina(form->tbsDocVinculados);
        Ui::frEmiDocumentos &d = *form->Documentos;
        ASSERT_TRUE(d.dlcbUFDescarreg->SetKeyValue(QStringLiteral("RJ")));
        ASSERT_TRUE(d.dlcbCidadeDescarreg->SetKeyValue(QStringLiteral("RIO DE JANEIRO")));
        QTest::mouseClick(d.btnIncluirUFDescarreg, Qt::LeftButton);
        ASSERT_EQ(dm().cdsMunDescarrega->recordCount(), 1);
        testsupport::gui::showActive(m_area.get());
        d.dbgDocVinculado->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(d.dbgDocVinculado, Qt::Key_Insert);
        ASSERT_TRUE(
            gradesmanifesto::SelecionarCampo(d.dbgDocVinculado, QStringLiteral("chave_acesso")));
        auto focado = [&] {
            QWidget *w = QApplication::focusWidget();
            return w ? w : d.dbgDocVinculado;
        };
        // One by one: the first character moves the focus to the cell's editor.
        for (QChar ch : mdfedoc::sampleKey(55, m_numeroNFe)) {
            QTest::keyClicks(focado(), QString(ch));
            QApplication::processEvents();
        }
        QTest::keyClick(focado(), Qt::Key_Return);
        QApplication::processEvents();
        if (platform::db::isEditing(*dm().cdsDocVinculado))
            dm().cdsDocVinculado->post();
        ASSERT_EQ(dm().cdsDocVinculado->recordCount(), 1);
        EXPECT_EQ(campo(dm().cdsDocVinculado, "chave_acesso")->asString(),
                  mdfedoc::sampleKey(55, m_numeroNFe));

        // 4. Insurance: the issuer, the insurer by code, the policy, one endorsement.
        pagina(form->tbsSeguro);
        Ui::frEmiSeguro &s = *form->Seguro;
        testsupport::gui::showActive(m_area.get());
        s.cboResponsavelSeguro->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(s.cboResponsavelSeguro, Qt::Key_Down); // "1 - Emitente"
        QTest::keyClick(s.cboResponsavelSeguro, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(campo(dm().cdsSeguro, "responsavel")->asInteger(), 1);
        QApplication::processEvents();
        if (s.edtCpfCnpjResponsavelSeguro->text().trimmed().isEmpty())
            digitar(s.edtCpfCnpjResponsavelSeguro, mdfesvc::kCnpj);
        digitar(s.edtCodSeguradora, QString::number(kCodigoSeguradora));
        EXPECT_EQ(s.edtCnpjSeguradora->text(), QStringLiteral("04.086.814/0001-41"));
        digitar(s.edtNumApoliceSeguro, QStringLiteral("APOL-2024"));
        if (platform::db::isEditing(*dm().cdsSeguro))
            dm().cdsSeguro->post();
        dm().cdsSeguroAverbacao->append();
        campo(dm().cdsSeguroAverbacao, "numero_averbacao")->setValue(QStringLiteral("20240001"));
        dm().cdsSeguroAverbacao->post();
        pagina(form->tbsInfoPercurso);
    }

    void ativar() { testsupport::gui::showActive(m_area.get()); }
    QString m_pastaCopiaPath() const { return m_pastaCopia.path(); }

    // Types into a column of a grid as the clerk does (the first character
    // opens the cell's editor), on a new row or over the current row's cell,
    // and leaves the row with Enter.
    void digitarNaGrade(QWidget *grade,
                        const char *coluna,
                        const QString &texto,
                        bool novaLinha,
                        platform::db::DataSet *lista)
    {
        ativar();
        mostrarPagina(grade);
        grade->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(
            testsupport::grid::typeIntoColumn(grade, QLatin1String(coluna), texto, novaLinha));
        testsupport::grid::endRow(grade, *lista);
        ASSERT_EQ(ultimoErro(), QString());
    }

    // Brings the pages that hold the control to the front.
    void mostrarPagina(QWidget *controle)
    {
        for (QWidget *w = controle; w && w != form; w = w->parentWidget())
            if (auto *page = dynamic_cast<TDCPage *>(w))
                for (QWidget *p = page->parentWidget(); p && p != form; p = p->parentWidget())
                    if (auto *paginas = dynamic_cast<TDCPageControl *>(p)) {
                        paginas->SetActivePage(page);
                        break;
                    }
        QApplication::processEvents();
    }

    // What the clerk sees in a control of the form: a bound edit's text, or
    // the cells of a grid column row by row.
    QStringList mostra(const char *controle, const char *coluna)
    {
        QWidget *w = form->Controle(QLatin1String(controle));
        if (!w)
            return {QStringLiteral("<sem %1>").arg(QLatin1String(controle))};
        mostrarPagina(w);
        if (coluna)
            return gradesmanifesto::TextosDaColuna(w, QLatin1String(coluna));
        auto *edit = qobject_cast<QLineEdit *>(w);
        return {edit ? edit->text() : QStringLiteral("<%1 não é um campo>").arg(w->objectName())};
    }

    // The moments of a manifest's life the clerk looks at it in.
    enum Momento { Compondo, Gravado, Enviado, CondutorIncluido, Recarregado, Reaberto };
    static const char *nomeDoMomento(Momento m)
    {
        static const char *const nomes[]
            = {"composing", "saved", "sent", "driver added", "reloaded", "opened again"};
        return nomes[m];
    }
    static inline const QString kCpfIncluido = QStringLiteral("52998224725");

    // The manifest of compor() with amounts, a weight, toll vouchers,
    // contractors, download authorisations, a CIOT and a trailer, taken
    // through Gravar, the send, a driver added by its event, a reload and
    // opening it again by number; conferir looks at the form at each moment.
    void percorrer(const std::function<void(Momento)> &conferir)
    {
        ASSERT_NO_FATAL_FAILURE(compor());
        Ui::frEmiVeiculo &v = *form->frVeiculo->Controles;
        Ui::frEmiDocumentos &d = *form->Documentos;
        Ui::frEmiTotais &t = *form->Totais;

        // What the clerk types into the grids, row by row: contractors (the
        // first typed as a CPF and then, over the masked CPF, as a CNPJ;
        // then a CPF), download authorisations (an alphanumeric CNPJ and a
        // CPF) and the trailer, whose owner its plate looks up.
        struct Digitado
        {
            QWidget *grade;
            const char *coluna;
            QString texto;
            bool novaLinha;
            platform::db::DataSet *lista;
        };
        const Digitado digitados[] = {
            {v.dbgContratantes, "cpf_cnpj", QStringLiteral("38172945655"), true,
             dm().cdsContratante},
            {v.dbgContratantes, "cpf_cnpj", QStringLiteral("11222333000181"), false,
             dm().cdsContratante},
            {v.dbgContratantes, "cpf_cnpj", QStringLiteral("11144477735"), true,
             dm().cdsContratante},
            {t.dbgAutDownload, "cpf_cnpj", QStringLiteral("12ABC34501DE35"), true,
             dm().cdsAutDownload},
            {t.dbgAutDownload, "cpf_cnpj", QStringLiteral("38172945655"), true,
             dm().cdsAutDownload},
            {form->dbgReboques, "placa", kPlacaReboque, true, dm().cdsRodoReboque},
        };
        for (const Digitado &c : digitados) {
            SCOPED_TRACE(c.texto.toStdString());
            // The second contractor is typed over the first one's cell.
            if (!c.novaLinha)
                c.lista->first();
            ASSERT_NO_FATAL_FAILURE(
                digitarNaGrade(c.grade, c.coluna, c.texto, c.novaLinha, c.lista));
        }
        linha(dm().cdsValePedagio,
              {{"cnpj_fornecedor", QStringLiteral("11222333000181")},
               {"cpf_cnpj_pagador", QStringLiteral("38172945655")},
               {"numero_comprovante", QStringLiteral("998877")},
               {"valor", 250}});
        linha(dm().cdsCIOT,
              {{"ciot", QStringLiteral("123456789012")}, {"cpf_cnpj", kCpfProprietario}});
        // The linked document's amount and weight, and the totals that match them.
        ASSERT_NO_FATAL_FAILURE(digitarNaGrade(d.dbgDocVinculado,
                                               "valor_contabil",
                                               QStringLiteral("15000"),
                                               false,
                                               dm().cdsDocVinculado));
        ASSERT_NO_FATAL_FAILURE(digitarNaGrade(d.dbgDocVinculado,
                                               "npeso_bruto",
                                               QStringLiteral("1234,5"),
                                               false,
                                               dm().cdsDocVinculado));
        mostrarPagina(t.edtVrCarga);
        digitar(t.edtVrCarga, QStringLiteral("15000"));
        digitar(t.edtPesoBruto, QStringLiteral("1234,5"));
        ASSERT_EQ(ultimoErro(), QString());
        conferir(Compondo);

        clicar(form->tbSalvar);
        ASSERT_EQ(ultimoErro(), QString());
        const int rowId = dm().GetRowId();
        conferir(Gravado);

        {
            ImpressoraGravada impressora;
            clicar(form->btnEnviar);
        }
        ASSERT_EQ(ultimoErro(), QString());
        ASSERT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
        conferir(Enviado);

        TfrmEmiManifestoDocFiscal::DialogosEvento().IncCondutor = [&](const QString &c) {
            TServicosMDFe().IncludeDriver(
                {c, QStringLiteral("JOAO NOVO"), kCpfIncluido, QStringLiteral("11988887777")});
        };
        clicar(form->btnIncCondutor);
        ASSERT_EQ(ultimoErro(), QString());
        ASSERT_EQ(dm().cdsCondutorVeiculo->recordCount(), 2);
        conferir(CondutorIncluido);

        form->RecarregarAposReconexao();
        QApplication::processEvents();
        conferir(Recarregado);

        // Opened again by its number, as the clerk types it in the header.
        const QString documento = colunaPorId(rowId, QStringLiteral("documento")).toString();
        ativar();
        form->edtNumDoc->setFocus();
        form->edtNumDoc->setText(documento);
        form->edtSerie->setText(QStringLiteral("1"));
        form->Cabecalho->edtChaveAcesso->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(ultimoErro(), QString());
        ASSERT_EQ(dm().GetRowId(), rowId);
        conferir(Reaberto);
    }

    TfrmEmiManifestoDocFiscal *form = nullptr;
    testsupport::gui::ModalDriverScope m_modal;
    int m_numeroNFe = 9301;

private:
    std::shared_ptr<TUsuarios> m_usuarios;
    TUsuarios *m_usuariosAntes = nullptr;
    std::unique_ptr<QMdiArea> m_area;
    QTemporaryDir m_pastaCopia;
};

TEST_F(EmissaoDoManifesto, CompostoGravadoEnviadoImpressoComCondutorNovoEEncerrado)
{
    ASSERT_NO_FATAL_FAILURE(compor());
    EXPECT_FALSE(form->actEnviar->isEnabled()) << "not while the manifest has unsaved edits";

    // Save: the number comes back in the header.
    clicar(form->tbSalvar);
    ASSERT_EQ(ultimoErro(), QString());
    EXPECT_EQ(form->edtNumDoc->text(), QStringLiteral("000000001"));
    EXPECT_EQ(form->edtSerie->text(), QStringLiteral("001"));
    EXPECT_TRUE(form->edtNumDoc->isEnabled());
    const int rowId = dm().GetRowId();
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    ASSERT_FALSE(ui->statusWindows().isEmpty());
    EXPECT_TRUE(
        ui->statusWindows().last()->messages.contains(QStringLiteral("Operação concluída")));
    EXPECT_FALSE(ui->statusWindows().last()->open);
    form->UpdateActions();
    EXPECT_TRUE(form->actEnviar->isEnabled());
    EXPECT_FALSE(form->actEncerrar->isEnabled());
    EXPECT_TRUE(form->actDataSetDelete->isEnabled());

    const QStringList paginasFotos{QStringLiteral("1-percurso"),
                                   QStringLiteral("2-rodoviario"),
                                   QStringLiteral("2-reboques"),
                                   QStringLiteral("3-documentos"),
                                   QStringLiteral("4-seguro"),
                                   QStringLiteral("5-totais")};
    const QList<TDCPage *> paginasForm{form->tbsInfoPercurso,
                                       form->tbsRodoviario,
                                       form->tbsRodoviario,
                                       form->tbsDocVinculados,
                                       form->tbsSeguro,
                                       form->tbsTotais};
    for (int i = 0; i < paginasForm.size(); ++i) {
        pagina(paginasForm[i]);
        form->pgcVeiculos->SetActivePage(i == 2 ? form->tbsReboque : form->tbsVeiculo);
        QApplication::processEvents();
        testsupport::gui::saveScreenshot(
            form, QStringLiteral("fmEmiManifestoDocFiscal-") + paginasFotos[i]);
    }
    form->pgcVeiculos->SetActivePage(form->tbsVeiculo);

    // Send: issued, and the DAMDFE program gets the mdfeProc.
    ImpressoraGravada impressora;
    clicar(form->btnEnviar);
    ASSERT_EQ(ultimoErro(), QString());
    const QString chave = colunaPorId(rowId, QStringLiteral("chave_acesso")).toString();
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(form->Cabecalho->edtChaveAcesso->text(), chave);
    EXPECT_EQ(campo(dm().cdsDados, "status")->asString(), QStringLiteral("E"));
    EXPECT_FALSE(form->edtStatus->text().isEmpty());
    EXPECT_TRUE(ui->messages().size() >= 1
                && ui->messages().last().text == QStringLiteral("Operação executada com sucesso"));
    EXPECT_TRUE(impressora.documento().contains("mdfeProc"));
    EXPECT_EQ(impressora.argumentos().mid(1),
              (QStringList{QStringLiteral("p=1"), QStringLiteral("v=1"), QStringLiteral("iex=0")}));
    EXPECT_EQ(form->pgcPrincipal->ActivePage(), form->tbsInfoPercurso);
    form->UpdateActions();
    EXPECT_FALSE(form->actEnviar->isEnabled());
    EXPECT_TRUE(form->actEncerrar->isEnabled());
    EXPECT_TRUE(form->actIncCondutor->isEnabled());
    EXPECT_TRUE(form->actCancelar->isEnabled());
    EXPECT_FALSE(form->actDataSetDelete->isEnabled()) << "an issued manifest stays";
    testsupport::gui::saveScreenshot(form, QStringLiteral("fmEmiManifestoDocFiscal-enviado"));

    // A driver added through its dialog shows grey in the drivers grid.
    const QString cpfNovo = QStringLiteral("52998224725");
    QString chaveDoDialogo;
    TfrmEmiManifestoDocFiscal::DialogosEvento().IncCondutor = [&](const QString &c) {
        chaveDoDialogo = c;
        TServicosMDFe().IncludeDriver(
            {c, QStringLiteral("JOAO NOVO"), cpfNovo, QStringLiteral("11988887777")});
    };
    clicar(form->btnIncCondutor);
    ASSERT_EQ(ultimoErro(), QString());
    EXPECT_EQ(chaveDoDialogo, chave);
    ASSERT_EQ(dm().cdsCondutorVeiculo->recordCount(), 2);
    pagina(form->tbsRodoviario);
    QWidget *condutores = form->frVeiculo->Controles->dbgCondutores;
    dm().cdsCondutorVeiculo->first();
    EXPECT_EQ(gradesmanifesto::CorDaLinhaDoCondutor(
                  campo(dm().cdsCondutorVeiculo, "num_protocolo")->asString()),
              16777215u);
    dm().cdsCondutorVeiculo->last();
    EXPECT_EQ(gradesmanifesto::TextoDaCelula(condutores, QStringLiteral("cpf"))
                  .remove(QRegularExpression(QStringLiteral("\\D"))),
              cpfNovo);
    EXPECT_EQ(gradesmanifesto::CorDaLinhaDoCondutor(
                  campo(dm().cdsCondutorVeiculo, "num_protocolo")->asString()),
              14803425u);
    // Pixels: the row of the added driver, away from the selected cell, is grey.
    dm().cdsCondutorVeiculo->first();
    QApplication::processEvents();
    const QImage imagem = condutores->grab().toImage();
    bool cinza = false;
    for (int y = 0; y < imagem.height() && !cinza; ++y)
        cinza = imagem.pixelColor(imagem.width() / 2, y) == QColor(0xE1, 0xE1, 0xE1);
    EXPECT_TRUE(cinza) << "a light grey row";
    testsupport::gui::saveScreenshot(form,
                                     QStringLiteral("fmEmiManifestoDocFiscal-condutor-incluido"));

    // Closed through its dialog (the manifest's end state preselected).
    QVariant ufDoDialogo;
    TfrmEmiManifestoDocFiscal::DialogosEvento().Encerramento =
        [&](const QString &c, const QString &protocolo, const QVariant &uf) {
            ufDoDialogo = uf;
            TServicosMDFe().CloseManifest({c, protocolo, uf.toString(), QStringLiteral("3304557")});
        };
    clicar(form->btnEncerrar);
    ASSERT_EQ(ultimoErro(), QString());
    EXPECT_EQ(ufDoDialogo.toString(), QStringLiteral("RJ"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("F"));
    EXPECT_EQ(form->edtStatus->text(), QStringLiteral("Encerrado"));
    form->UpdateActions();
    EXPECT_FALSE(form->actEncerrar->isEnabled());
    EXPECT_FALSE(form->actCancelar->isEnabled());
}

TEST_F(EmissaoDoManifesto, DireitosRecusamAntesDeQualquerCoisa)
{
    const int rowId = novoManifesto(9302);
    const QString documento = colunaPorId(rowId, QStringLiteral("documento")).toString();
    form->edtNumDoc->setFocus();
    form->edtNumDoc->setText(documento);
    form->edtSerie->setText(QStringLiteral("1"));
    form->tbSalvar->parentWidget()->setFocus();
    form->Controle(QStringLiteral("edtDataHoraInicioViagem"))->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(dm().GetRowId(), rowId);
    EXPECT_FALSE(form->edtSerie->isEnabled());

    darDireitos({QStringLiteral("ENVIAR_MDFE")});
    const int lotes = loteAtual();
    clicar(form->btnEnviar);
    EXPECT_EQ(ultimoErro(), QStringLiteral("Acesso negado"));
    EXPECT_EQ(loteAtual(), lotes);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));

    // Without the inclusion right no new manifest is started.
    darDireitos({QStringLiteral("MDFE")});
    clicar(form->tbIncluir);
    EXPECT_EQ(ultimoErro(), QStringLiteral("Acesso negado"));
    EXPECT_NE(dm().cdsDados->state(), platform::db::DataSetState::Insert);
}

// Every way the form starts a new manifest: the tool bar, a detail's
// "Incluir", a total's button, typing into an empty form and the paste.
TEST_F(EmissaoDoManifesto, NovoManifestoExigeODireitoDeIncluirPorQualquerCaminho)
{
    const int origem = novoManifesto(9310);
    ASSERT_TRUE(dm().Find(origem));
    form->actCopiar->trigger();
    QApplication::processEvents();
    auto contar = [&] {
        return db().scalar(QStringLiteral("select count(*) from mdfe")).toInt();
    };
    auto ultimoNumero = [&] {
        return db().scalar(QStringLiteral("select max(documento) from mdfe")).toString().toInt();
    };
    auto vazio = [&] {
        form->actDataSetCancelExecute();
        QApplication::processEvents();
        ASSERT_TRUE(dm().cdsDados->isEmpty());
    };
    Ui::frEmiPercurso &p = *form->frPercurso->Controles;
    bool comDireito = false;
    const struct
    {
        const char *nome;
        std::function<void()> iniciar;
    } caminhos[] = {
        {"BarraDeFerramentas",
         [&] {
             clicar(form->tbIncluir);
         }},
        {"IncluirMunicipio",
         [&] {
             QTest::mouseClick(p.btnIncluirUFCarreg, Qt::LeftButton);
         }},
        {"SomaDoValor",
         [&] {
             pagina(form->tbsTotais);
             QTest::mouseClick(form->Totais->spdCalcVrTotalCarga, Qt::LeftButton);
         }},
        {"DigitarNumCampo",
         [&] {
             pagina(form->tbsRodoviario);
             digitar(form->Rodoviario->edtRNTRC, QStringLiteral("12345678"));
         }},
        {"Colar",
         [&] {
             ui->queueConfirmation(true); // start a new manifest
             ui->queueConfirmation(true); // replace it with the copy
             if (comDireito)
                 ui->queueConfirmation(true); // the NF-e is in the copied manifest too
             form->actColar->trigger();
         }},
    };
    for (const auto &c : caminhos) {
        SCOPED_TRACE(c.nome);
        // Without the include right nothing new is kept, and no number is drawn.
        vazio();
        comDireito = false;
        darDireitos({QStringLiteral("MDFE")});
        {
            TPermissoes &perm = Usuarios()->Permissoes();
            perm.Add(std::make_shared<TPermissao>(QStringLiteral("MDFE"),
                                                  TPermissao::TodasAsFlags()
                                                      & ~TPermissao::FlagIncluir(),
                                                  QString()));
        }
        const int antes = contar();
        const int numero = ultimoNumero();
        ui->clearRecord();
        c.iniciar();
        QApplication::processEvents();
        if (dm().cdsDados->state() == platform::db::DataSetState::Insert)
            clicar(form->tbSalvar);
        EXPECT_EQ(ultimoErro(), QStringLiteral("Acesso negado"));
        EXPECT_EQ(contar(), antes);

        // With it, the manifest is kept with the next number and series "001".
        vazio();
        comDireito = true;
        darDireitos({});
        ui->clearRecord();
        c.iniciar();
        QApplication::processEvents();
        ASSERT_EQ(dm().cdsDados->state(), platform::db::DataSetState::Insert)
            << ultimoErro().toStdString();
        EXPECT_EQ(form->edtNumDoc->text(), QStringLiteral("(Auto)"));
        EXPECT_EQ(form->edtSerie->text(), QStringLiteral("001"));
        form->edtSerie->setText(QStringLiteral("1")); // what a clerk may have typed before
        clicar(form->tbSalvar);
        ASSERT_EQ(ultimoErro(), QString());
        EXPECT_EQ(contar(), antes + 1);
        const int novo = dm().GetRowId();
        EXPECT_EQ(colunaPorId(novo, QStringLiteral("serie")).toString(), QStringLiteral("001"));
        EXPECT_EQ(colunaPorId(novo, QStringLiteral("documento")).toString().toInt(), numero + 1);
    }
}

TEST_F(EmissaoDoManifesto, NumeroDigitadoAbreOuRecusa)
{
    const int rowId = novoManifesto(9303);
    const QString documento = colunaPorId(rowId, QStringLiteral("documento")).toString();
    QWidget *outro = form->Controle(QStringLiteral("edtDataHoraInicioViagem"));

    // Leaving for the series does not search.
    form->edtNumDoc->setFocus();
    form->edtNumDoc->setText(QStringLiteral("999"));
    form->edtSerie->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ultimoErro(), QString());

    // Leaving elsewhere with an unknown number.
    form->edtSerie->setText(QStringLiteral("1"));
    form->edtNumDoc->setFocus();
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ultimoErro(), QStringLiteral("Registro não encontrado"));

    // A series out of range.
    form->edtNumDoc->setFocus();
    form->edtNumDoc->setText(documento);
    form->edtSerie->setText(QStringLiteral("abc"));
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ultimoErro(), QStringLiteral("Informe a série do documento e tente novamente"));

    form->edtNumDoc->setFocus();
    form->edtSerie->setText(QStringLiteral("1"));
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dm().GetRowId(), rowId);
    EXPECT_EQ(form->edtNumDoc->text(), documento);
    EXPECT_EQ(form->edtSerie->text(), QStringLiteral("001"));
    EXPECT_EQ(form->edtStatus->styleSheet(),
              QStringLiteral("background-color: rgb(85, 200, 255);"));
}

TEST_F(EmissaoDoManifesto, EnvioRecusadoDeixaEmAbertoEExcluirPede)
{
    const int rowId = novoManifesto(9304);
    ASSERT_TRUE(dm().Find(rowId));
    form->UpdateActions();
    // A rejection by the authority keeps the manifest open.
    auto doc = TMDFeFactory::CreateMDFe(3);
    const QDateTime agora = TRelogioFiscal::Agora();
    dm().FillDocument(*doc, EncodeDataHora(agora.date(), agora.time()));
    server().queueReply(authority::service::RecepcaoSinc, rejeicao462(doc->infMDFe.ID));
    clicar(form->btnEnviar);
    EXPECT_TRUE(ultimoErro().contains(QStringLiteral("462"))) << ultimoErro().toStdString();
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    EXPECT_EQ(campo(dm().cdsDados, "status")->asString(), QStringLiteral("A"));
    EXPECT_FALSE(form->Ocupado());

    // Delete asks and removes an open manifest.
    ui->queueConfirmation(true);
    clicar(form->tbExcluir);
    ASSERT_FALSE(ui->confirmations().isEmpty());
    EXPECT_EQ(ui->confirmations().last().text,
              QStringLiteral("Quer realmente excluir o registro?"));
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("status")).isNull());
}

// A disk with room for the signed manifest but none left for the authorised
// one: every write of an authorised document fails as a full disk fails.
class SemEspacoParaOAutorizado
{
public:
    SemEspacoParaOAutorizado()
        : m_anterior(platform::os::setWriteCall(&escrever))
    {}
    ~SemEspacoParaOAutorizado() { platform::os::setWriteCall(m_anterior); }
    SemEspacoParaOAutorizado(const SemEspacoParaOAutorizado &) = delete;
    SemEspacoParaOAutorizado &operator=(const SemEspacoParaOAutorizado &) = delete;

private:
    static ssize_t escrever(int fd, const void *buffer, size_t count)
    {
        if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd))
                .contains(QLatin1String("-mdfe-autorizado.xml"))) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, buffer, count);
    }

    platform::os::WriteCall m_anterior;
};

// The authorised documents kept in any of the folders that may take one.
QStringList autorizadosGuardados(const QStringList &pastas)
{
    QStringList achados;
    for (const QString &pasta : pastas)
        achados << QDir(pasta).entryList({QStringLiteral("*-mdfe-autorizado.xml")}, QDir::Files);
    return achados;
}

TEST_F(EmissaoDoManifesto, AutorizadoSemCopiaEmArquivoAvisaAoLadoDoSucesso)
{
    const QStringList pastas{pastaXml(),
                             TServicosMDFe::PastaRetornosAceitos(),
                             TServicosMDFe::PastaRetornosAceitosUsuario()};
    const int rowId = novoManifesto(9321);
    ASSERT_TRUE(dm().Find(rowId));
    form->UpdateActions();
    const QStringList antes = autorizadosGuardados(pastas);

    ImpressoraGravada impressora;
    {
        SemEspacoParaOAutorizado discoCheio;
        clicar(form->btnEnviar);
    }
    ASSERT_EQ(ultimoErro(), QString());
    const QString chave = colunaPorId(rowId, QStringLiteral("chave_acesso")).toString();
    ASSERT_TRUE(server().manifest(chave));
    const QString protocolo = server().manifest(chave)->protocol;
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_protocolo")).toString(), protocolo);
    EXPECT_EQ(autorizadosGuardados(pastas), antes) << "kept nowhere";

    // The success, and beside it what was not kept, where it was tried and
    // what to do.
    ASSERT_FALSE(ui->messages().isEmpty());
    const auto &mensagem = ui->messages().last();
    EXPECT_EQ(mensagem.kind, ui::MessageKind::Warning);
    EXPECT_TRUE(mensagem.text.startsWith(QStringLiteral("Operação executada com sucesso\r\n")))
        << mensagem.text.toStdString();
    for (const QString &esperado :
         {protocolo,
          QStringLiteral("o XML autorizado não pôde ser guardado em arquivo"),
          pastaXml(),
          TServicosMDFe::PastaRetornosAceitos(),
          TServicosMDFe::PastaRetornosAceitosUsuario(),
          QStringLiteral("não há espaço livre no disco"),
          QStringLiteral("Libere espaço em disco"),
          QStringLiteral("o protocolo e o XML autorizado estão gravados no MDF-e")})
        EXPECT_TRUE(mensagem.text.contains(esperado))
            << esperado.toStdString() << " in " << mensagem.text.toStdString();
    // The DAMDFE prints as after any success.
    EXPECT_TRUE(impressora.documento().contains(("<nProt>" + protocolo + "</nProt>").toUtf8()));

    // The next send with room on the disk is a plain success again.
    const int outro = novoManifesto(9322);
    ASSERT_TRUE(dm().Find(outro));
    form->UpdateActions();
    clicar(form->btnEnviar);
    ASSERT_EQ(ultimoErro(), QString());
    EXPECT_EQ(ui->messages().last().kind, ui::MessageKind::Information);
    EXPECT_EQ(ui->messages().last().text, QStringLiteral("Operação executada com sucesso"));
    EXPECT_EQ(autorizadosGuardados(pastas).size(), antes.size() + 1);
}

// The same when an earlier send without a reply is settled as authorised.
TEST_F(EmissaoDoManifesto, EnvioAnteriorAutorizadoSemCopiaEmArquivoAvisa)
{
    const int rowId = novoManifesto(9323);
    QString chave;
    QString assinado;
    ASSERT_NO_FATAL_FAILURE(enviarSemGravar(rowId, chave, assinado));
    ASSERT_TRUE(server().manifest(chave));
    const QString protocolo = server().manifest(chave)->protocol;
    ASSERT_TRUE(dm().Find(rowId));
    form->UpdateActions();

    ui->queueConfirmation(true); // settle it before the deletion
    {
        SemEspacoParaOAutorizado discoCheio;
        clicar(form->tbExcluir);
    }
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    ASSERT_FALSE(ui->messages().isEmpty());
    const auto &mensagem = ui->messages().last();
    EXPECT_EQ(mensagem.kind, ui::MessageKind::Warning);
    EXPECT_TRUE(mensagem.text.startsWith(
        QStringLiteral("Este MDF-e já estava autorizado pela SEFAZ com o protocolo %1.")
            .arg(protocolo)))
        << mensagem.text.toStdString();
    EXPECT_TRUE(mensagem.text.contains(QStringLiteral("Libere espaço em disco")))
        << mensagem.text.toStdString();
}

TEST_F(EmissaoDoManifesto, CopiarEColarComecaUmManifestoNovo)
{
    const int rowId = novoManifesto(9305);
    enviar(rowId);
    // A second driver, added by the authority's event after the send.
    db().execute(QStringLiteral("insert into mdfe_modal_rodo_condutor (row_id, "
                                "mdfe_modal_rodo_row_id, nome, cpf, inc_apos_enviado, "
                                "dh_reg_evento, num_protocolo, xml_aut) select "
                                "gen_id(mdfe_modal_rodo_condutor_idgen, 1), row_id, "
                                "'JOANA PEREIRA', '52998224725', 'T', current_timestamp, "
                                "'941000000000123', 'x' from mdfe_modal_rodoviario where "
                                "mdfe_row_id = ?"),
                 {rowId});
    ASSERT_TRUE(dm().Find(rowId));
    ASSERT_EQ(dm().cdsCondutorVeiculo->recordCount(), 2);
    form->actCopiar->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(m_pastaCopiaPath() + QStringLiteral("/mdfe.dat")));

    ui->queueConfirmation(true); // start a new manifest
    ui->queueConfirmation(true); // replace it with the copy
    ui->queueConfirmation(true); // the NF-e is in the copied manifest too
    form->actColar->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ultimoErro(), QString());
    ASSERT_EQ(dm().cdsDados->state(), platform::db::DataSetState::Insert);
    EXPECT_EQ(campo(dm().cdsDados, "status")->asString(), QStringLiteral("A"));
    EXPECT_TRUE(campo(dm().cdsDados, "chave_acesso")->isNull());
    EXPECT_TRUE(campo(dm().cdsDados, "dh_emissao")->isNull());
    EXPECT_TRUE(campo(dm().cdsDados, "num_protocolo")->isNull());
    EXPECT_EQ(campo(dm().cdsDados, "uf_fim")->asString(), QStringLiteral("RJ"));
    EXPECT_EQ(campo(dm().cdsDados, "observacoes")->asString(), QStringLiteral("Carga frágil"));
    EXPECT_EQ(dm().cdsMunCarrega->recordCount(), 1);
    EXPECT_EQ(dm().cdsMunDescarrega->recordCount(), 1);
    EXPECT_EQ(dm().cdsDocVinculado->recordCount(), 1);
    // Both drivers, as drivers of the new manifest: nothing of the event.
    EXPECT_EQ(dm().cdsCondutorVeiculo->recordCount(), 2);
    for (dm().cdsCondutorVeiculo->first(); !dm().cdsCondutorVeiculo->eof();
         dm().cdsCondutorVeiculo->next()) {
        SCOPED_TRACE(campo(dm().cdsCondutorVeiculo, "nome")->asString().toStdString());
        for (const char *coluna : {"num_protocolo", "xml_aut", "dh_reg_evento"})
            EXPECT_TRUE(campo(dm().cdsCondutorVeiculo, coluna)->isNull()) << coluna;
        EXPECT_EQ(campo(dm().cdsCondutorVeiculo, "inc_apos_enviado")->asString(),
                  QStringLiteral("F"));
    }
    EXPECT_EQ(campo(dm().cdsModalRodoviario, "veiculo_placa")->asString(), kPlacaTerceiro);
    EXPECT_EQ(dm().cdsSeguroAverbacao->recordCount(), 1);

    // Saved, it is a manifest of its own.
    clicar(form->tbSalvar);
    ASSERT_EQ(ultimoErro(), QString());
    const int novo = dm().GetRowId();
    EXPECT_NE(novo, rowId);
    EXPECT_EQ(colunaPorId(novo, QStringLiteral("status")).toString(), QStringLiteral("A"));
    EXPECT_TRUE(colunaPorId(novo, QStringLiteral("num_protocolo")).isNull());
    EXPECT_NE(colunaPorId(novo, QStringLiteral("documento")),
              colunaPorId(rowId, QStringLiteral("documento")));
}

TEST_F(EmissaoDoManifesto, TeclasDeFocoEPesquisaNasGrades)
{
    const int rowId = novoManifesto(9306);
    ASSERT_TRUE(dm().Find(rowId));
    ativar();
    pagina(form->tbsRodoviario);

    // F3 in the trailers grid searches only from the plate column.
    form->pgcVeiculos->SetActivePage(form->tbsReboque);
    QApplication::processEvents();
    form->dbgReboques->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(gradesmanifesto::SelecionarCampo(form->dbgReboques, QStringLiteral("renavam")));
    QTest::keyClick(form->dbgReboques, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_TRUE(m_modal->shown().isEmpty());
    EXPECT_EQ(ultimoErro(), QString());

    // Without the right, the plate column refuses with a plain error.
    darDireitos({QStringLiteral("VEICULOS")});
    ASSERT_TRUE(gradesmanifesto::SelecionarCampo(form->dbgReboques, QStringLiteral("placa")));
    QTest::keyClick(form->dbgReboques, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(ultimoErro(), QStringLiteral("Acesso negado"));
    EXPECT_TRUE(m_modal->shown().isEmpty());

    // F5 on the trailers sub-page reaches the plate of the vehicle sub-page;
    // F6 the drivers grid; F9 is a focus key here, not a new manifest.
    QTest::keyClick(form->dbgReboques, Qt::Key_F5);
    EXPECT_EQ(form->pgcVeiculos->ActivePage(), form->tbsVeiculo);
    EXPECT_EQ(QApplication::focusWidget(), form->frVeiculo->Controles->edtPlacaVeiculo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(gradesmanifesto::GradeDe(QApplication::focusWidget()),
              form->frVeiculo->Controles->dbgCondutores);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(gradesmanifesto::GradeDe(QApplication::focusWidget()),
              form->frVeiculo->Controles->dbgCIOT);
    EXPECT_NE(dm().cdsDados->state(), platform::db::DataSetState::Insert);
}

// A manifest the authority authorised while the program ended before storing
// it: open, without a key, and its signed document kept before the send.
TEST_F(EmissaoDoManifesto, EnvioSemRespostaSoSeAlteraOuExcluiDepoisDeConsultarASituacao)
{
    const QString pergunta = QStringLiteral(
        "Um envio anterior deste MDF-e à SEFAZ ficou sem resposta registrada: ele pode ter sido "
        "autorizado. Antes de alterá-lo, excluí-lo ou enviá-lo com outros dados, é preciso "
        "consultar a sua situação na SEFAZ.\r\nConsultar a situação agora?");
    const int rowId = novoManifesto(9308);
    const QString documento = colunaPorId(rowId, QStringLiteral("documento")).toString();
    QString chave;
    QString assinado;
    ASSERT_NO_FATAL_FAILURE(enviarSemGravar(rowId, chave, assinado));
    ASSERT_TRUE(server().manifest(chave));
    dm().Find(QVariant(-1));

    // Opened by its number: the form says so and offers the settlement.
    ui->queueConfirmation(false);
    QWidget *outro = form->Controle(QStringLiteral("edtDataHoraInicioViagem"));
    form->edtNumDoc->setFocus();
    form->edtNumDoc->setText(documento);
    form->edtSerie->setText(QStringLiteral("1"));
    outro->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(dm().GetRowId(), rowId);
    ASSERT_FALSE(ui->confirmations().isEmpty());
    EXPECT_EQ(ui->confirmations().last().text, pergunta);
    form->UpdateActions();
    EXPECT_EQ(form->Cabecalho->edtChaveAcesso->placeholderText(),
              QStringLiteral("Envio anterior sem resposta: consulte a situação na SEFAZ"));

    // Declined, neither a deletion nor an edit goes through.
    int perguntas = ui->confirmations().size();
    ui->queueConfirmation(false);
    clicar(form->tbExcluir);
    EXPECT_EQ(ui->confirmations().size(), perguntas + 1);
    EXPECT_EQ(ui->confirmations().last().text, pergunta);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    dm().Edit();
    campo(dm().cdsDados, "observacoes")->setAsString(QStringLiteral("Alterado depois do envio"));
    perguntas = ui->confirmations().size();
    ui->queueConfirmation(false);
    clicar(form->tbSalvar);
    EXPECT_EQ(ui->confirmations().size(), perguntas + 1);
    EXPECT_EQ(ui->confirmations().last().text, pergunta);
    EXPECT_NE(colunaPorId(rowId, QStringLiteral("observacoes")).toString(),
              QStringLiteral("Alterado depois do envio"));

    // Settled when the save asks again: the authorisation is stored from the
    // kept document, and the edit is dropped.
    ui->queueConfirmation(true);
    clicar(form->tbSalvar);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("chave_acesso")).toString(), chave);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_protocolo")).toString(),
              server().manifest(chave)->protocol);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("mdfe_xml")).toByteArray(), assinado.toUtf8());
    EXPECT_NE(colunaPorId(rowId, QStringLiteral("observacoes")).toString(),
              QStringLiteral("Alterado depois do envio"));
    EXPECT_EQ(campo(dm().cdsDados, "status")->asString(), QStringLiteral("E"));
    ASSERT_FALSE(ui->messages().isEmpty());
    EXPECT_TRUE(ui->messages().last().text.contains(server().manifest(chave)->protocol))
        << ui->messages().last().text.toStdString();
    EXPECT_EQ(pedidos(authority::service::RecepcaoSinc), 1);
    form->UpdateActions();
    EXPECT_EQ(form->Cabecalho->edtChaveAcesso->placeholderText(), QString());
}

TEST_F(EmissaoDoManifesto, EnvioQueASefazNaoConheceLiberaOManifesto)
{
    // Signed and kept, but the send never reached the authority.
    const int rowId = novoManifesto(9309);
    ASSERT_TRUE(dm().Find(rowId));
    auto doc = TMDFeFactory::CreateMDFe(3);
    const QDateTime agora = TRelogioFiscal::Agora();
    dm().FillDocument(*doc, EncodeDataHora(agora.date(), agora.time()));
    const QString assinado = CreateControladorMDFe(ConfigMDFe())->AssinarMDFe(*doc);
    GuardarMDFeAssinado(doc->infMDFe.ID, assinado);
    form->UpdateActions();

    ui->queueConfirmation(true); // settle it
    ui->queueConfirmation(true); // "Quer realmente excluir o registro?"
    clicar(form->tbExcluir);
    ASSERT_EQ(ui->confirmations().size(), 2);
    EXPECT_EQ(ui->confirmations().last().text,
              QStringLiteral("Quer realmente excluir o registro?"));
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("status")).isNull());
    EXPECT_EQ(pedidos(authority::service::Consulta), 1);
    EXPECT_EQ(pedidos(authority::service::RecepcaoSinc), 0);
}

// A cancellation whose reply never came although the authority registered
// it: the form says so, and whoever opens the manifest next is offered the
// situation query, which records the cancellation without a second one.
TEST_F(EmissaoDoManifesto, CancelamentoSemRespostaSeResolveAoAbrirOManifesto)
{
    const QString pergunta = QStringLiteral(
        "Um pedido de cancelamento deste MDF-e à SEFAZ ficou sem resposta registrada: a SEFAZ "
        "pode tê-lo registrado. Antes de outro evento deste MDF-e, é preciso consultar a sua "
        "situação na SEFAZ.\r\nConsultar a situação agora?");
    const QString aviso = QStringLiteral("Cancelamento sem resposta: consulte a situação na SEFAZ");
    const int rowId = novoManifesto(9351);
    enviar(rowId);
    const QString chave = colunaPorId(rowId, QStringLiteral("chave_acesso")).toString();
    const QString documento = colunaPorId(rowId, QStringLiteral("documento")).toString();
    auto abrir = [&] {
        dm().Find(QVariant(-1));
        form->edtNumDoc->setFocus();
        form->edtNumDoc->setText(documento);
        form->edtSerie->setText(QStringLiteral("1"));
        form->Controle(QStringLiteral("edtDataHoraInicioViagem"))->setFocus();
        QApplication::processEvents();
        form->UpdateActions();
    };
    abrir();
    ASSERT_EQ(dm().GetRowId(), rowId);
    EXPECT_TRUE(ui->confirmations().isEmpty());
    EXPECT_EQ(form->edtStatus->toolTip(), QString());

    server().queueFailure(authority::Failure::DropAfterProcessing,
                          authority::service::RecepcaoEvento);
    TfrmEmiManifestoDocFiscal::DialogosEvento().Cancelamento
        = [](const QString &c, const QString &protocolo) {
              EXPECT_THROW(TServicosMDFe().CancelManifest(
                               {c, protocolo, QStringLiteral("ERRO DE DIGITACAO NO MANIFESTO")}),
                           platform::fiscalcom::ComponentError);
          };
    ui->queueConfirmation(false);
    clicar(form->btnConsEncer);

    // Declined when the dialog closed: shown as issued, with the notice.
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(ui->confirmations().last().text, pergunta);
    EXPECT_EQ(ui->confirmations().last().caption, QStringLiteral("Evento pendente"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    EXPECT_EQ(form->edtStatus->text(), QStringLiteral("Emitido"));
    EXPECT_EQ(form->edtStatus->toolTip(), aviso);

    // The next opening settles it.
    ui->queueConfirmation(true);
    abrir();
    ASSERT_EQ(ui->confirmations().size(), 2);
    EXPECT_EQ(ui->confirmations().last().text, pergunta);
    const QString protocolo = server().manifest(chave)->eventProtocol;
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("C"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_protocolo_canc")).toString(), protocolo);
    EXPECT_EQ(form->edtStatus->text(), QStringLiteral("Cancelado"));
    EXPECT_EQ(form->edtStatus->toolTip(), QString());
    ASSERT_FALSE(ui->messages().isEmpty());
    EXPECT_TRUE(ui->messages().last().text.startsWith(
        QStringLiteral("O cancelamento do MDF-e já estava registrado na SEFAZ com o protocolo ")
        + protocolo))
        << ui->messages().last().text.toStdString();
    EXPECT_EQ(pedidos(authority::service::RecepcaoEvento), 1);
    EXPECT_EQ(ultimoErro(), QString());
}

// The form reads the fiscal clock: the cancel button goes off when the 24
// hours end, and a click that comes after them (the button still lit from
// before) opens no dialog.
TEST_F(EmissaoDoManifesto, CancelarSoDentroDas24HorasDoRelogioFiscal)
{
    const int rowId = novoManifesto(9314);
    const QDateTime emissao(QDate(2024, 3, 9), QTime(10, 15, 30));
    db().execute(QStringLiteral("update mdfe set status = 'E', chave_acesso = ?, dh_emissao = ? "
                                "where row_id = ?"),
                 {QStringLiteral("33240312345678000199580010000000011000000017"), emissao, rowId});
    QDateTime agora = emissao.addSecs(24 * 3600 - 1);
    TRelogioFiscal::SetAgora([&agora] { return agora; });
    struct Restaurar
    {
        ~Restaurar() { TRelogioFiscal::SetAgora({}); }
    } restaurar;
    ASSERT_TRUE(dm().Find(rowId));
    int dialogos = 0;
    TfrmEmiManifestoDocFiscal::DialogosEvento().Cancelamento = [&](const QString &, const QString &) {
        ++dialogos;
    };

    form->UpdateActions();
    EXPECT_TRUE(form->actCancelar->isEnabled()) << "23:59:59 after the emission";
    EXPECT_TRUE(form->btnConsEncer->isEnabled());

    // The mouse reaches the still lit button just after the end: the click
    // checks again.
    agora = emissao.addSecs(24 * 3600);
    form->btnConsEncer->click();
    QApplication::processEvents();
    EXPECT_EQ(dialogos, 0) << "24 whole hours have passed";
    EXPECT_FALSE(form->actCancelar->isEnabled());
    EXPECT_EQ(ultimoErro(), QString());
    // Closing and adding a driver know no such window.
    EXPECT_TRUE(form->actEncerrar->isEnabled());
    EXPECT_TRUE(form->actIncCondutor->isEnabled());

    // Left alone on the screen, the button goes off when the time ends.
    agora = emissao.addMSecs(24 * 3600 * 1000LL - 300);
    form->UpdateActions();
    ASSERT_TRUE(form->actCancelar->isEnabled());
    agora = emissao.addSecs(24 * 3600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->actCancelar->isEnabled(); }, 3000));

    agora = emissao.addSecs(3600);
    form->UpdateActions();
    ASSERT_TRUE(form->actCancelar->isEnabled());
    form->btnConsEncer->click();
    QApplication::processEvents();
    EXPECT_EQ(dialogos, 1);
}

TEST_F(EmissaoDoManifesto, OutroManifestoOuUmNovoComecaAsGradesNaPrimeiraColuna)
{
    const int primeiro = novoManifesto(9311);
    const int segundo = novoManifesto(9312);
    ASSERT_TRUE(dm().Find(primeiro));
    ativar();
    pagina(form->tbsDocVinculados);
    QWidget *grade = form->Documentos->dbgDocVinculado;
    ASSERT_EQ(gradesmanifesto::ColunaAEsquerda(grade), 0);
    auto rolarAoFim = [&] {
        ASSERT_TRUE(gradesmanifesto::SelecionarCampo(grade, QStringLiteral("npeso_bruto")));
        QApplication::processEvents();
        ASSERT_GT(gradesmanifesto::ColunaAEsquerda(grade), 0)
            << "the last column lies beyond the first page";
    };
    rolarAoFim();
    ASSERT_TRUE(dm().Find(segundo));
    QApplication::processEvents();
    EXPECT_EQ(gradesmanifesto::ColunaAEsquerda(grade), 0)
        << "another manifest starts at the first column";

    rolarAoFim();
    form->actDataSetInsert->trigger();
    QApplication::processEvents();
    EXPECT_EQ(gradesmanifesto::ColunaAEsquerda(grade), 0) << "so does a new one";
}

TEST_F(EmissaoDoManifesto, AsColunasDasGradesCabemSeusTitulosEValores)
{
    const int rowId = novoManifesto(9313);
    ASSERT_TRUE(dm().Find(rowId));
    ativar();
    pagina(form->tbsDocVinculados);
    for (const char *nome : {"dbgDocVinculado", "dbgCondutores", "dbgReboques"}) {
        SCOPED_TRACE(nome);
        QWidget *grade = form->findChild<QWidget *>(QLatin1String(nome));
        ASSERT_NE(grade, nullptr);
        EXPECT_EQ(gradesmanifesto::ColunasCortadas(grade), QStringList());
    }
    EXPECT_EQ(gradesmanifesto::TextoDaCelula(form->findChild<QWidget *>(
                                                 QStringLiteral("dbgCondutores")),
                                             QStringLiteral("cpf"))
                  .size(),
              14)
        << "the driver's CPF shows with its mask";
}

// Full-length values of fixed form (CPF and CNPJ with their masks, phone,
// plates, keys, amounts with their format) fill every grid of the form;
// none is cut on the screen, neither in a manifest opened from the
// database nor in one being composed.
TEST_F(EmissaoDoManifesto, ValoresCompletosCabemNasColunasDasGrades)
{
    const QString cnpj = QStringLiteral("11222333000181");
    auto preencher = [&](TManifestoDocFiscal &m) {
        linha(
            m.cdsCondutorVeiculo,
            {{"cpf", QStringLiteral("38172945655")}, {"fone", QStringLiteral("(11) 98765-4321")}});
        linha(m.cdsValePedagio,
              {{"cnpj_fornecedor", cnpj},
               {"cpf_cnpj_pagador", kCnpjSeguradora},
               {"numero_comprovante", QStringLiteral("12345678901234567890")},
               {"valor", 123456.78}});
        linha(m.cdsCIOT, {{"ciot", QStringLiteral("123456789012")}, {"cpf_cnpj", cnpj}});
        linha(m.cdsContratante, {{"cpf_cnpj", kCnpjSeguradora}});
        linha(m.cdsAutDownload, {{"cpf_cnpj", cnpj}});
        linha(m.cdsRodoReboque, {{"placa", kPlacaReboque}});
        m.cdsDocVinculado->edit();
        campo(m.cdsDocVinculado, "valor_contabil")->setValue(12345678.9);
        campo(m.cdsDocVinculado, "npeso_bruto")->setValue(1234567.891);
        m.cdsDocVinculado->post();
    };
    auto conferir = [&](const char *quando) {
        for (const QString &nome : gradesmanifesto::NomesDasGrades()) {
            SCOPED_TRACE(quando + (": " + nome.toStdString()));
            EXPECT_EQ(testsupport::grid::cutCells(form->findChild<QWidget *>(nome))
                          .join(QLatin1Char('\n'))
                          .toStdString(),
                      "");
        }
    };

    auto modulo = ManifestoTest::modulo();
    comporManifesto(*modulo, 9316);
    preencher(*modulo);
    const int rowId = salvar(*modulo);
    ativar();
    ASSERT_TRUE(dm().Find(rowId));
    QApplication::processEvents();
    ASSERT_EQ(dm().cdsValePedagio->recordCount(), 1);
    conferir("opened");

    clicar(form->tbIncluir);
    ASSERT_EQ(dm().cdsDados->state(), platform::db::DataSetState::Insert);
    dm().cdsModalRodoviario->append();
    campo(dm().cdsModalRodoviario, "rntrc")->setValue(QStringLiteral("12345678"));
    campo(dm().cdsModalRodoviario, "veiculo_placa")->setValue(kPlacaPropria);
    dm().cdsModalRodoviario->post();
    dm().AddUnloadingMunicipality(QStringLiteral("3304557"));
    dm().cdsDocVinculado->append();
    campo(dm().cdsDocVinculado, "chave_acesso")->setValue(mdfedoc::sampleKey(55, 9317));
    dm().cdsDocVinculado->post();
    preencher(dm());
    QApplication::processEvents();
    conferir("composed");
}

// Amounts, weights and dates keep their display format in the fields and
// grids of the form through the life of a manifest: the formats are set
// when the lists open, after the bound edits first showed the values.
TEST_F(EmissaoDoManifesto, FormatosDeExibicaoEmCadaMomentoDoManifesto)
{
    struct Caso
    {
        const char *controle;
        const char *coluna; // of a grid; null for a bound edit
        QString esperado;
        // A date and time column shown "dd/mm/yyyy hh:nn": the text
        // expected is its value so written (empty while it has none).
        const char *dataHora = nullptr;
    };
    const std::vector<Caso> casos{
        {"edtVrCarga", nullptr, QStringLiteral("15.000,00")},
        {"edtCodSeguradora", nullptr, QStringLiteral("00007")},
        {"edtDataHoraInicioViagem", nullptr, {}, "dh_inicio_viagem"},
        {"edtData", nullptr, {}, "dh_emissao"},
        {"dbgDocVinculado", "valor_contabil", QStringLiteral("15.000,00")},
        {"dbgDocVinculado", "npeso_bruto", QStringLiteral("1.234,500")},
        {"dbgValePedagio", "valor", QStringLiteral("250,00")},
    };
    auto esperado = [this](const Caso &c) {
        if (!c.dataHora)
            return c.esperado;
        const platform::db::Field *f = campo(dm().cdsDados, c.dataHora);
        return f->isNull() ? QString()
                           : f->asDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    };
    m_numeroNFe = 9331;
    ASSERT_NO_FATAL_FAILURE(percorrer([&](Momento momento) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(nomeDoMomento(momento)) + ": " + c.controle
                         + (c.coluna ? std::string(".") + c.coluna : std::string()));
            EXPECT_EQ(mostra(c.controle, c.coluna), QStringList{esperado(c)});
        }
        if (momento == Enviado) {
            EXPECT_FALSE(campo(dm().cdsDados, "dh_emissao")->isNull());
        }
    }));
}

// Every CPF and CNPJ of the form shows with the mask of its own length (11
// characters a CPF, 14 a CNPJ, letters of an alphanumeric one included), in
// the bound edits and in every row of the grids, the rows that are not the
// current one too, through the life of a manifest.
TEST_F(EmissaoDoManifesto, CpfECnpjComAMascaraDoProprioTamanhoEmCadaMomento)
{
    struct Caso
    {
        const char *controle;
        const char *coluna; // of a grid; null for a bound edit
        QStringList esperado;
    };
    const std::vector<Caso> casos{
        {"edtCPFCNPJProp", nullptr, {"111.444.777-35"}},
        {"edtCpfCnpjResponsavelSeguro", nullptr, {"12.345.678/0001-95"}},
        {"edtCnpjSeguradora", nullptr, {"04.086.814/0001-41"}},
        // A new row goes in above the current one.
        {"dbgContratantes", "cpf_cnpj", {"111.444.777-35", "11.222.333/0001-81"}},
        {"dbgAutDownload", "cpf_cnpj", {"381.729.456-55", "12.ABC.345/01DE-35"}},
        {"dbgValePedagio", "cnpj_fornecedor", {"11.222.333/0001-81"}},
        {"dbgValePedagio", "cpf_cnpj_pagador", {"381.729.456-55"}},
        {"dbgCIOT", "cpf_cnpj", {"111.444.777-35"}},
        {"dbgReboques", "prop_cpf_cnpj", {"111.444.777-35"}},
    };
    m_numeroNFe = 9332;
    ASSERT_NO_FATAL_FAILURE(percorrer([&](Momento momento) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(nomeDoMomento(momento)) + ": " + c.controle
                         + (c.coluna ? std::string(".") + c.coluna : std::string()));
            EXPECT_EQ(mostra(c.controle, c.coluna), c.esperado);
        }
        QStringList condutores{QStringLiteral("123.456.789-09")};
        if (momento >= CondutorIncluido)
            condutores << QStringLiteral("529.982.247-25");
        EXPECT_EQ(mostra("dbgCondutores", "cpf"), condutores) << nomeDoMomento(momento);
    }));
    // What was typed is stored whole: the CNPJ typed over a CPF, the
    // alphanumeric CNPJ.
    auto guardados = [this](platform::db::DataSet *lista) {
        QStringList valores;
        for (lista->first(); !lista->eof(); lista->next())
            valores << campo(lista, "cpf_cnpj")->asString();
        return valores;
    };
    EXPECT_EQ(guardados(dm().cdsContratante), (QStringList{"11144477735", "11222333000181"}));
    EXPECT_EQ(guardados(dm().cdsAutDownload), (QStringList{"38172945655", "12ABC34501DE35"}));
}
