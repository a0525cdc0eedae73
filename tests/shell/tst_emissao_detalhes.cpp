// ctest-labels: db gui
// The detail grids of the emission form's documents page show the rows of
// their master's current row and nothing else. Deleting an unloading city
// that holds documents (Ctrl+Delete and the confirmation in its grid, as
// the clerk does) leaves no trace of them in any grid, no text of theirs
// waits in an editor to be stored under the next city, and Gravar stores
// what the grids showed.

#include "lib/core/uPermissoes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/DCPageControl.h"
#include "src/data/dmUsuarios.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uSeletorLista.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include "ui_frEmiDocumentos.h"
#include "ui_frEmiTotais.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace manifesto;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QLatin1Char(',')).toStdString() << '}';
}
QT_END_NAMESPACE

namespace {

class DetalhesDoManifesto : public ManifestoTest
{
public:
    static void SetUpTestSuite()
    {
        ManifestoTest::SetUpTestSuite();
        db().execute(QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values "
                                    "('PI', '22', 'PIAUI')"));
        db().execute(QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values "
                                    "('PE', '26', 'PERNAMBUCO')"));
        db().execute(QStringLiteral("insert into cidade (cidade_cod_ibge, cidade_descricao, "
                                    "uf_cod_ibge) values ('2211001', 'TERESINA', '22')"));
        db().execute(QStringLiteral("insert into cidade (cidade_cod_ibge, cidade_descricao, "
                                    "uf_cod_ibge) values ('2611606', 'RECIFE', '26')"));
    }

protected:
    void SetUp() override
    {
        ManifestoTest::SetUp();
        m_usuarios = TBizObj::New<TUsuarios>(nullptr);
        m_usuarios->SetCarregarPermissoes(false);
        m_usuarios->Permissoes().Add(std::make_shared<TPermissao>(
            QStringLiteral("MDFE"), TPermissao::TodasAsFlags(), QString()));
        m_antes = SetUsuarios(m_usuarios.get());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1040, 900);
        ativar();
        form = TfrmToolBarForm::Create<TfrmEmiManifestoDocFiscal>(m_area.get());
        form->showMaximized();
        QApplication::processEvents();
        form->ClicarBotao(form->tbIncluir);
        form->pgcPrincipal->SetActivePage(form->tbsDocVinculados);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        m_area.reset();
        SetUsuarios(m_antes);
        m_usuarios.reset();
        ManifestoTest::TearDown();
    }

    TManifestoDocFiscal &dm() { return form->Modulo(); }
    Ui::frEmiDocumentos &pagina() { return *form->Documentos; }
    void ativar() { testsupport::gui::showActive(m_area.get()); }

    void incluirCidade(const char *uf, const char *cidade)
    {
        ASSERT_TRUE(pagina().dlcbUFDescarreg->SetKeyValue(QLatin1String(uf)));
        ASSERT_TRUE(pagina().dlcbCidadeDescarreg->SetKeyValue(QLatin1String(cidade)));
        QTest::mouseClick(pagina().btnIncluirUFDescarreg, Qt::LeftButton);
        QApplication::processEvents();
    }

    void focar(QWidget *grade)
    {
        ativar();
        grade->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    // Types into a column of a grid character by character, as the clerk
    // does (the first one opens the cell's editor), on a new row when asked;
    // the text stays pending in the editor.
    void digitar(QWidget *grade, const char *campo, const QString &texto, bool novaLinha = true)
    {
        focar(grade);
        ASSERT_TRUE(
            testsupport::grid::typeIntoColumn(grade, QLatin1String(campo), texto, novaLinha));
    }
    // The same, then Enter and a post, as moving on to another row does.
    void gravarLinha(QWidget *grade,
                     const char *campo,
                     const QString &texto,
                     platform::db::DataSet *lista)
    {
        digitar(grade, campo, texto);
        testsupport::grid::endRow(grade, *lista);
    }

    // Ctrl+Delete in the grid, confirmed.
    void excluir(QWidget *grade)
    {
        focar(grade);
        ui->queueMessageBoxAnswer(ui::mrOk);
        QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
        QApplication::processEvents();
    }

    QStringList mostra(QWidget *grade, const char *campo)
    {
        return gradesmanifesto::TextosDaColuna(grade, QLatin1String(campo));
    }
    // What the detail grids below the cities show, grid by grid.
    QList<QStringList> detalhes()
    {
        Ui::frEmiDocumentos &p = pagina();
        return {mostra(p.dbgDocVinculado, "chave_acesso"),
                mostra(p.dbgUnidadesTransporte, "cod_identificacao"),
                mostra(p.dbgLacresUnidadeTransp, "numero_lacre"),
                mostra(p.dbgUnidadesCarga, "cod_identificacao"),
                mostra(p.dbgLacresUnidadeCarga, "numero_lacre"),
                mostra(p.dbgPerigoso, "numero_onu")};
    }

    QStringList erros() const
    {
        QStringList textos;
        for (const auto &box : ui->messageBoxes())
            if (box.text != QLatin1String("Delete record?"))
                textos << box.text;
        return textos;
    }

    // Gravar; the rows stored under the manifest: each city with the keys
    // of its documents.
    QStringList gravar()
    {
        form->ClicarBotao(form->tbSalvar);
        QApplication::processEvents();
        QStringList guardado;
        const int rowId = dm().GetRowId();
        for (const QVariantList &cidade :
             db().select(QStringLiteral("select row_id, cod_municipio from mdfe_mun_descarrega "
                                        "where mdfe_row_id = ? order by row_id"),
                         {rowId})) {
            QStringList chaves;
            for (const QVariantList &doc :
                 db().select(QStringLiteral("select chave_acesso from mdfe_doc_vinculado where "
                                            "mdfe_mun_descarrega_row_id = ? order by row_id"),
                             {cidade.at(0)}))
                chaves << doc.at(0).toString();
            guardado << cidade.at(1).toString().trimmed() + QLatin1Char(':')
                            + chaves.join(QLatin1Char(','));
        }
        return guardado;
    }
    int linhas(const char *tabela)
    {
        return db()
            .scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(tabela)))
            .toInt();
    }

    TfrmEmiManifestoDocFiscal *form = nullptr;
    testsupport::gui::ModalDriverScope m_modal;

private:
    std::shared_ptr<TUsuarios> m_usuarios;
    TUsuarios *m_antes = nullptr;
    std::unique_ptr<QMdiArea> m_area;
};

const QList<QStringList> kNada{{}, {}, {}, {}, {}, {}};

// As filed: a key typed into the documents grid of TERESINA, the city
// deleted, RECIFE added.
TEST_F(DetalhesDoManifesto, ChaveDaCidadeExcluidaNaoFicaNaGradeNemEGravada)
{
    Ui::frEmiDocumentos &p = pagina();
    incluirCidade("PI", "TERESINA");
    const QString chave = mdfedoc::sampleKey(55, 9501);
    digitar(p.dbgDocVinculado, "chave_acesso", chave);
    EXPECT_EQ(mostra(p.dbgDocVinculado, "chave_acesso"), QStringList{chave});

    excluir(p.dbgMunDescarega);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes().first().text, QStringLiteral("Delete record?"));
    EXPECT_TRUE(dm().cdsMunDescarrega->isEmpty());
    EXPECT_EQ(mostra(p.dbgMunDescarega, "cidade_descricao"), QStringList{});
    EXPECT_EQ(detalhes(), kNada) << "the key went with its city";

    incluirCidade("PE", "RECIFE");
    EXPECT_EQ(mostra(p.dbgMunDescarega, "cidade_descricao"), QStringList{"RECIFE"});
    EXPECT_EQ(detalhes(), kNada) << "RECIFE holds no document";

    // Back in the documents grid, the editor opens empty: nothing of the
    // old key is there to be typed on and stored under RECIFE.
    focar(p.dbgDocVinculado);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_EQ(mostra(p.dbgDocVinculado, "chave_acesso"), QStringList{});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // RECIFE's own document, typed and kept: that is what Gravar stores.
    const QString outra = mdfedoc::sampleKey(55, 9502);
    gravarLinha(p.dbgDocVinculado, "chave_acesso", outra, dm().cdsDocVinculado);
    EXPECT_EQ(mostra(p.dbgDocVinculado, "chave_acesso"), QStringList{outra});
    EXPECT_EQ(gravar(), QStringList{QStringLiteral("2611606:") + outra});
    EXPECT_EQ(erros(), QStringList{});
    EXPECT_EQ(colunaPorId(dm().GetRowId(), QStringLiteral("qtde_nfe")).toInt(), 1);
    EXPECT_EQ(form->Totais->edtQtdeNFe->text().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(mostra(p.dbgDocVinculado, "chave_acesso"), QStringList{outra});
}

// Every level below the cities: documents, their transport units with
// seals, cargo units with seals and dangerous goods follow the city shown,
// and deleting a city leaves the other city's rows, and only those.
TEST_F(DetalhesDoManifesto, CadaGradeMostraAsLinhasDaLinhaAtualDaGradeAcima)
{
    Ui::frEmiDocumentos &p = pagina();
    const QString chaveT = mdfedoc::sampleKey(55, 9511);
    const QString chaveR = mdfedoc::sampleKey(55, 9512);
    incluirCidade("PE", "RECIFE");
    gravarLinha(p.dbgDocVinculado, "chave_acesso", chaveR, dm().cdsDocVinculado);
    incluirCidade("PI", "TERESINA");
    ASSERT_EQ(mostra(p.dbgMunDescarega, "cidade_descricao"), (QStringList{"RECIFE", "TERESINA"}));
    EXPECT_EQ(detalhes(), kNada) << "the new city holds nothing yet";

    gravarLinha(p.dbgDocVinculado, "chave_acesso", chaveT, dm().cdsDocVinculado);
    gravarLinha(
        p.dbgUnidadesTransporte, "cod_identificacao", QStringLiteral("UT1"), dm().cdsUnidadeTransp);
    gravarLinha(
        p.dbgUnidadesCarga, "cod_identificacao", QStringLiteral("UC1"), dm().cdsUnidadeCarga);
    const QList<QStringList> teresina{{chaveT}, {"UT1"}, {"0"}, {"UC1"}, {"0"}, {}};
    EXPECT_EQ(detalhes(), teresina);

    // Scrolling the cities: each shows its own tree.
    focar(p.dbgMunDescarega);
    QTest::keyClick(p.dbgMunDescarega, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(detalhes(), (QList<QStringList>{{chaveR}, {}, {}, {}, {}, {}}));
    QTest::keyClick(p.dbgMunDescarega, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(detalhes(), teresina);

    // A dangerous good is still being typed when the clerk turns to the cities.
    digitar(p.dbgPerigoso, "numero_onu", QStringLiteral("1203"));
    EXPECT_EQ(mostra(p.dbgPerigoso, "numero_onu"), QStringList{"1203"});

    // TERESINA goes: RECIFE's rows are what every grid shows, and what is stored.
    EXPECT_EQ(dm().cdsMunDescarrega->fieldByName(QStringLiteral("cidade_descricao"))->asString(),
              QStringLiteral("TERESINA"));
    excluir(p.dbgMunDescarega);
    EXPECT_EQ(mostra(p.dbgMunDescarega, "cidade_descricao"), QStringList{"RECIFE"});
    EXPECT_EQ(detalhes(), (QList<QStringList>{{chaveR}, {}, {}, {}, {}, {}}));

    EXPECT_EQ(gravar(), QStringList{QStringLiteral("2611606:") + chaveR});
    EXPECT_EQ(erros(), QStringList{});
    for (const char *tabela : {"mdfe_unidade_transp",
                               "mdfe_lacre_unidade_transp",
                               "mdfe_unidade_carga",
                               "mdfe_lacre_unidade_carga",
                               "mdfe_produtos_perigosos"})
        EXPECT_EQ(linhas(tabela), 0) << tabela;
    EXPECT_EQ(form->Totais->edtQtdeNFe->text().trimmed(), QStringLiteral("1"));
}

} // namespace
