// ctest-labels: gui db
// The search dialogs' grids show whole what a clerk looks for: rows whose
// CPF, CNPJ, phone, plate, RENAVAM, access key, number and dates are as long
// as they come, and the longest of the texts the searches write for codes,
// are found and none of their cells (nor any title) is cut; the dialogs of
// a few columns show them all without scrolling.

#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/search/fmDlgPesquisaNotaSaida.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "src/search/fmDlgPesquisaVeiculos.h"

#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace {

class LargurasDaPesquisa : public testsupport::services::ServicesTest
{
public:
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        const auto run = [](const char *sql) {
            database().execute(QString::fromUtf8(sql));
        };
        // The widest texts the vehicle search writes for its codes.
        run("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, renavam, tipo, "
            "tipo_rodado, tipo_carroceria, tara, capacidade_kg, capacidade_m3, uf) values "
            "(1, 99999, '1', 'WMW9W99', '98765432109', 1, '04', '04', 999999, 999999, 999, "
            "'MG')");
        run("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, renavam, tipo, "
            "tipo_rodado, tipo_carroceria, uf) values "
            "(2, 99998, '1', 'ABC1D23', '12345678901', 0, '05', '00', 'SP')");
        run("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, nome, cpf, fone) "
            "values (1, 99999, '1', 'JOSE DA SILVA', '38172945655', '(11) 98765-4321')");
        run("insert into mdfe_seguradora (row_id, codigo, nome, cnpj) "
            "values (1, 99999, 'SEGURADORA BOA VIAGEM', '04086814000141')");
        run("insert into mdfe (row_id, acodempresa, serie, documento, status, modalidade, "
            "chave_acesso, dh_lancamento, dh_emissao, dh_encerramento, dh_cancelamento) values "
            "(1, '1', '999', '999999999', 'C', 3, "
            "'23240311222333000181580010000000011000000010', '2024-12-28 23:59:59', "
            "'2024-12-28 23:59:59', '2024-12-28 23:59:59', '2024-12-28 23:59:59')");
        run("insert into tipos_nota (id, atipo, adescricao) values (1, '01', 'VENDA')");
        run("insert into pedidos (id, numero, tipo) values (1, 999999, 'V')");
        run("insert into notas (id, tipo, tipo_nota_id, pedido_id, documento, serie, modelo, "
            "astatus, valor_contabil, dvenda, dentsaid, acodcliente, anomecliente, cfop, "
            "chave_acesso, sestacao) values (1, 'S', 1, 1, '999999999', '1', '55', 'E', "
            "9999999.99, '2024-12-28', '2024-12-28', 99999, 'CLIENTE A', '5102', "
            "'23240311222333000181550010000001001000001000', 1)");
    }

protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // No column layout of an earlier case: the dialogs' own widths.
        const QString pasta = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        for (const char *nome : {"PesquisaVeiculos",
                                 "PesquisaCondutorVeiculo",
                                 "PesquisaSeguradora",
                                 "PesquisaMDFe",
                                 "PesquisaNotaSaida"})
            QFile::remove(pasta + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".col"));
    }

    // Runs the dialog, searches with the field and text given and reads its
    // grid: the cut cells and, when asked, the columns cut by its edge.
    QStringList cortadas(const std::function<bool()> &executar,
                         int campo,
                         const QString &texto,
                         bool todasAsColunas)
    {
        QStringList cortes;
        int linhas = 0;
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisa &>(dialog);
            d.cboCampo->setCurrentIndex(campo);
            d.cboCampoChange();
            d.edtWhat->setText(texto);
            d.btnPesquisar->Click();
            linhas = d.ResultadoVazio() ? 0 : 1;
            cortes = testsupport::grid::cutCells(d.DBGrid1);
            if (todasAsColunas)
                cortes << testsupport::grid::columnsPastEdge(d.DBGrid1);
            d.btnCancela->Click();
        });
        executar();
        EXPECT_EQ(linhas, 1) << "the rows were found";
        return cortes;
    }

    testsupport::gui::ModalDriverScope driver;
};

TEST_F(LargurasDaPesquisa, NadaSeCortaNasGradesDasPesquisas)
{
    std::shared_ptr<IBundle> r;
    const struct
    {
        const char *dialogo;
        std::function<bool()> executar;
        int campo;
        QString texto;
        bool todasAsColunas;
    } casos[] = {
        {"condutores",
         [&] { return TfrmDlgPesquisaCondutorVeiculo::Execute(r); },
         1,
         QStringLiteral("JOSE"),
         true},
        {"veículos", [&] { return TfrmDlgPesquisaVeiculos::Execute(r, 3); }, 1, QString(), false},
        {"seguradoras",
         [&] { return TfrmDlgPesquisaSeguradora::Execute(r); },
         1,
         QStringLiteral("SEG"),
         true},
        {"MDF-e",
         [&] { return TfrmDlgPesquisaMDFe::Execute(r); },
         0,
         QStringLiteral("999999999"),
         false},
        {"notas", [&] { return TfrmDlgPesquisaNotaSaida::Execute(r, 16400); }, 0, QString(), false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.dialogo);
        const QStringList cortes
            = cortadas(caso.executar, caso.campo, caso.texto, caso.todasAsColunas);
        EXPECT_EQ(cortes.join(QLatin1Char('\n')).toStdString(), "");
    }
}

} // namespace
