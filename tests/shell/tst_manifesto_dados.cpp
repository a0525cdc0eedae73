// ctest-labels: db
// The manifest data module on an embedded database: the tree of data sets,
// defaults and limits of new rows, numbering and ids on the first store, the
// status guard, deletion, the row checks and the look-ups that fill rows
// from the registers.

#include "lib/core/uAppCore.h"
#include "lib/core/uTypes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/services/Falha.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <functional>
#include <optional>

using namespace manifesto;
using platform::db::ClientDataSet;
using platform::db::DataSet;
using platform::db::DataSetState;

namespace {

// Reads a column of the data set's current row as a QVariant, looked up by name on each call, so a
// misspelt column fails here and not in the assertion.
QVariant v(DataSet *ds, const char *campo)
{
    return ds->fieldByName(QLatin1String(campo))->value();
}

// Same look-up as v, but through the field's string form, which is what most assertions compare
// against.
QString s(DataSet *ds, const char *campo)
{
    return ds->fieldByName(QLatin1String(campo))->asString();
}

// Writes through the field's setValue, so the data module's change handlers and validators run
// exactly as they would when a user types, and a refusal surfaces from this call.
void set(DataSet *ds, const char *campo, const QVariant &valor)
{
    ds->fieldByName(QLatin1String(campo))->setValue(valor);
}

using testsupport::falha;

// A valid CPF made from nine digits.
QString cpf(int base)
{
    // The base is padded to nine digits, so cpf(1) starts from "000000001"; a base of ten or more
    // digits would give a longer, unchecked string.
    QString d = QStringLiteral("%1").arg(base, 9, 10, QLatin1Char('0'));
    // Two passes of the standard CPF check digit, each weighting the digits so far from size+1
    // down to 2. For base 1: the first pass sums 1×2 = 2, remainder 2, digit 9; the second sums
    // 1×3 + 9×2 = 21, remainder 10, digit 1, giving "00000000191".
    for (int n = 0; n < 2; ++n) {
        int soma = 0;
        for (int i = 0; i < d.size(); ++i)
            soma += d.at(i).digitValue() * (d.size() + 1 - i);
        const int resto = soma % 11;
        // A remainder of 0 or 1 yields check digit 0, any other remainder r yields 11 − r.
        d += QString::number(resto < 2 ? 0 : 11 - resto);
    }
    return d;
}

// Fixture on top of ManifestoTest, which supplies modulo, db, ui, salvar, novoManifesto and the
// register constants used throughout.
class ManifestoDados : public ManifestoTest
{
protected:
    // A new manifest with its road-modal row on a traction vehicle.
    std::shared_ptr<TManifestoDocFiscal> comModal()
    {
        // Insert opens the header row before the modal row is appended; the modal append depends
        // on that header being in insert state.
        auto dm = modulo();
        dm->Insert();
        dm->cdsModalRodoviario->append();
        set(dm->cdsModalRodoviario, "veiculo_placa", kPlacaTerceiro);
        // Posting a traction plate unlocks the lists that need one (drivers, trailers, tolls),
        // which the limit and validator tests then fill.
        dm->cdsModalRodoviario->post();
        return dm;
    }

    static int proximoNumero()
    {
        // coalesce turns an empty counter table into 1, so the first manifest of environment 2,
        // series 1 expects number 1.
        return db()
            .scalar(QStringLiteral("select coalesce(max(num_doc), 0) + 1 from "
                                   "ultimos_numeros_mdfe where ambiente = 2 and num_serie = 1"))
            .toInt();
    }
};

// Covers the defaults of a new header, then a full store: number, series, counters, timestamps,
// generator ids of header and details, and reopening by the remembered number and series.
TEST_F(ManifestoDados, NovoManifestoTemOsPadroesEAoGravarRecebeNumeroIdsEContagens)
{
    auto dm = modulo();
    dm->Insert();
    // Each default is compared by its string form, so integers and strings in this table are both
    // checked against the field's asString.
    const QList<QPair<const char *, QVariant>> padroes{
        {"acodempresa", QStringLiteral("1")},
        {"modelo", QStringLiteral("58")},
        {"estacao_id", 1},
        {"qtde_cte", 0},
        {"qtde_nfe", 0},
        {"qtde_mdfe", 0},
        {"tipo_emitente", 2},
        {"tipo_transportador", 0},
        {"modalidade", 1},
        {"uf_ini", QStringLiteral("SP")},
        {"serie", QStringLiteral("001")},
        {"status", QStringLiteral("A")},
        {"desc_status", QStringLiteral("Aberto")},
        {"cod_unidade_medida", QStringLiteral("01")},
        {"canal_verde", 0},
        {"carrega_posterior", 0},
    };
    // SCOPED_TRACE names the column in any failure, since the loop shares one EXPECT.
    for (const auto &[campo, esperado] : padroes) {
        SCOPED_TRACE(campo);
        EXPECT_EQ(s(dm->cdsDados, campo), esperado.toString());
    }
    EXPECT_EQ(dm->GetVrTotalCarga(), 0);
    // The start-of-trip time comes from the fiscal clock, so the test compares against
    // TRelogioFiscal::Agora rather than the wall clock.
    EXPECT_EQ(v(dm->cdsDados, "dh_inicio_viagem").toDateTime(), TRelogioFiscal::Agora());
    // Before anything is stored the module remembers "0" as its last document.
    EXPECT_EQ(dm->GetLastDocumento(), QStringLiteral("0"));
    // Cancelling drops the defaults-only header, so that only the manifest composed next is stored
    // and numbered.
    dm->cdsDados->cancel();

    // Read before saving, since saving advances the counter this query looks at.
    const int numero = proximoNumero();
    comporManifesto(*dm, 7001);
    // Seals of the manifest and download authorisations share a generator.
    dm->cdsLacres->append();
    set(dm->cdsLacres, "numero_lacre", QStringLiteral("LAC-1"));
    dm->cdsLacres->post();
    dm->cdsAutDownload->append();
    set(dm->cdsAutDownload, "cpf_cnpj", kCpfCondutor);
    dm->cdsAutDownload->post();
    // salvar returns the row id of the stored header, used below against the generator and the
    // table.
    const int rowId = salvar(*dm);

    // The document number is the counter value padded to nine digits, e.g. 42 becomes "000000042".
    const QString documento = QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0'));
    EXPECT_EQ(dm->GetDocumento(), documento);
    EXPECT_EQ(dm->GetLastDocumento(), documento);
    EXPECT_EQ(dm->GetLastSerie(), QStringLiteral("001"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("documento")).toString(), documento);
    // comporManifesto links one NF-e and no CT-e, so the stored counts must be 1 and 0, computed
    // from the detail lists at save time.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("qtde_nfe")).toInt(), 1);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("qtde_cte")).toInt(), 0);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("dh_lancamento")).toDateTime(),
              TRelogioFiscal::Agora());
    // gen_id with step 0 reads the generator without advancing it, so equality means the header
    // took the last id mdfe_idgen issued.
    EXPECT_EQ(
        rowId,
        db().scalar(QStringLiteral("select gen_id(mdfe_idgen, 0) from rdb$database")).toInt());

    // Every detail row hangs under its stored parent, with a generator id.
    const QVariant doc = db().scalar(
        QStringLiteral("select d.row_id from mdfe_doc_vinculado d join mdfe_mun_descarrega m on "
                       "(d.mdfe_mun_descarrega_row_id = m.row_id) where m.mdfe_row_id = ?"),
        {rowId});
    // The linked document reaches its header only through its unloading municipality, and its id
    // must be the current value of its own generator.
    EXPECT_EQ(
        doc.toInt(),
        db().scalar(QStringLiteral("select gen_id(mdfe_doc_vinculado_idgen, 0) from rdb$database"))
            .toInt());
    // The insurance endorsement likewise hangs under the insurance row, not directly under the
    // header.
    EXPECT_EQ(db().scalar(QStringLiteral(
                              "select count(*) from mdfe_seguro_averbacao a join mdfe_seguro "
                              "s on (a.mdfe_seguro_row_id = s.row_id) where s.mdfe_row_id = ?"),
                          {rowId})
                  .toInt(),
              1);
    const QVariant lacre = db().scalar(
        QStringLiteral("select row_id from mdfe_lacres where mdfe_row_id = ?"), {rowId});
    const QVariant autorizado = db().scalar(
        QStringLiteral("select row_id from mdfe_aut_download where mdfe_row_id = ?"), {rowId});
    // Distinct ids, with the larger equal to the current value of mdfe_aut_download_idgen, is what
    // a single generator drawn twice produces.
    EXPECT_NE(lacre, autorizado);
    EXPECT_EQ(
        std::max(lacre.toInt(), autorizado.toInt()),
        db().scalar(QStringLiteral("select gen_id(mdfe_aut_download_idgen, 0) from rdb$database"))
            .toInt());

    // The remembered number and series reopen it.
    auto outro = modulo();
    // A second module instance shares no cursor with the first, so finding by number and series
    // exercises the load from the database.
    ASSERT_TRUE(outro->FindByDocument(dm->GetLastDocumento(), dm->GetLastSerie()));
    EXPECT_EQ(outro->GetRowId(), rowId);
    EXPECT_EQ(outro->cdsDocVinculado->recordCount(), 1);
    EXPECT_EQ(outro->cdsCondutorVeiculo->recordCount(), 1);
    EXPECT_EQ(outro->cdsSeguroAverbacao->recordCount(), 1);
    // These descriptive columns are not checked from the first module but after reload, so they
    // must be filled by joins or look-ups on open.
    EXPECT_EQ(s(outro->cdsMunCarrega, "cidade_descricao"), QStringLiteral("SAO PAULO"));
    EXPECT_EQ(s(outro->cdsModalRodoviario, "desc_tipo_rodado"), QStringLiteral("Cavalo Mecanico"));
    EXPECT_EQ(s(outro->cdsSeguro, "nome_seguradora"), QStringLiteral("SEGURADORA BOA VIAGEM"));
    // A failed Find returns false but leaves the header set active, so bound screens keep a usable
    // data set.
    EXPECT_FALSE(outro->Find(-1));
    EXPECT_TRUE(outro->cdsDados->active());
}

// Each list has its own maximum; appending one row past it is refused before the row is opened,
// leaving the list unchanged.
TEST_F(ManifestoDados, ListasRecusamALinhaAlemDoLimite)
{
    // dataSet picks the list from the module, preencher fills row i with a value that differs from
    // every other row, since repeated values are refused.
    struct Caso
    {
        const char *lista;
        int limite;
        const char *mensagem;
        std::function<ClientDataSet *(TManifestoDocFiscal &)> dataSet;
        std::function<void(ClientDataSet *, int)> preencher;
    };
    // Twenty-seven state codes, more than the 25 the route list accepts, so ufs.at(i) stays in
    // range.
    const QStringList ufs = QStringLiteral("AC,AL,AM,AP,BA,CE,DF,ES,GO,MA,MG,MS,MT,PA,PB,PE,PI,PR,"
                                           "RJ,RN,RO,RR,RS,SC,SE,SP,TO")
                                .split(QLatin1Char(','));
    // Municipality codes 3500000 + i and 3300000 + i stay seven digits for every i below the
    // limits, which the code validator requires.
    const Caso casos[] = {
        {"municipios de carregamento",
         50,
         "Só é permitido incluir no máximo 50 municípios de carregamento por MDF-e",
         [](TManifestoDocFiscal &dm) { return dm.cdsMunCarrega; },
         [](ClientDataSet *l, int i) {
             set(l, "cod_municipio", QString::number(3500000 + i));
         }},
        {"municipios de descarregamento",
         100,
         "Só é permitido incluir no máximo 100 municípios de descarregamento por MDF-e",
         [](TManifestoDocFiscal &dm) { return dm.cdsMunDescarrega; },
         [](ClientDataSet *l, int i) {
             set(l, "cod_municipio", QString::number(3300000 + i));
         }},
        {"UFs de percurso",
         25,
         "Só é permitido incluir no máximo 25 UFs de percurso por MDF-e",
         [](TManifestoDocFiscal &dm) { return dm.cdsInfPercurso; },
         [&ufs](ClientDataSet *l, int i) {
             set(l, "uf", ufs.at(i));
         }},
        {"autorizados",
         10,
         "Só é permitido incluir no máximo 10 autorizados para download do XML por MDF-e",
         [](TManifestoDocFiscal &dm) { return dm.cdsAutDownload; },
         [](ClientDataSet *l, int i) {
             set(l, "cpf_cnpj", cpf(100000000 + i));
         }},
        {"condutores",
         10,
         "Só é permitido incluir no máximo 10 condutores por MDF-e",
         [](TManifestoDocFiscal &dm) { return dm.cdsCondutorVeiculo; },
         [](ClientDataSet *l, int i) {
             set(l, "cpf", cpf(200000000 + i));
         }},
        {"reboques",
         3,
         "Só é permitido incluir no máximo 3 reboques por MDF-e",
         [](TManifestoDocFiscal &dm) { return dm.cdsRodoReboque; },
         [](ClientDataSet *l, int i) {
             set(l, "placa", QStringLiteral("XYZ%1").arg(1000 + i));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.lista);
        // Each case gets a fresh module with a traction vehicle, because drivers and trailers are
        // refused without one.
        auto dm = comModal();
        ClientDataSet *lista = c.dataSet(*dm);
        // The row is posted after each fill, so the count reaches exactly the limit before the
        // extra append.
        for (int i = 0; i < c.limite; ++i) {
            lista->append();
            c.preencher(lista, i);
            lista->post();
        }
        EXPECT_EQ(lista->recordCount(), c.limite);
        // The refusal is raised by append itself; the message repeats the limit in the user's
        // language.
        EXPECT_EQ(falha([&] { lista->append(); }), QString::fromUtf8(c.mensagem));
        // Browse state and an unchanged count show no half-open row was left behind by the refused
        // append.
        EXPECT_EQ(lista->state(), DataSetState::Browse);
        EXPECT_EQ(lista->recordCount(), c.limite);
        // Cancel on the module discards the header and every detail list together.
        dm->Cancel();
    }
}

// Dependent lists check their parent row when a row is appended: drivers, trailers and tolls need
// a traction plate; linked documents need an unloading municipality; transport units and dangerous
// goods need a linked document; unit seals need a unit.
TEST_F(ManifestoDados, LinhasQueDependemDeOutraSaoRecusadasSemElas)
{
    auto dm = modulo();
    dm->Insert();
    const QString tracao = QStringLiteral("Informe um veiculo de tração e tente novamente.");
    EXPECT_EQ(falha([&] { dm->cdsCondutorVeiculo->append(); }), tracao);
    EXPECT_EQ(falha([&] { dm->cdsRodoReboque->append(); }), tracao);
    EXPECT_EQ(falha([&] { dm->cdsValePedagio->append(); }), tracao);
    // An appended but empty modal row is not enough; the check reads the plate, not the row's
    // existence.
    dm->cdsModalRodoviario->append();
    EXPECT_EQ(falha([&] { dm->cdsCondutorVeiculo->append(); }), tracao) << "no plate yet";
    set(dm->cdsModalRodoviario, "veiculo_placa", kPlacaPropria);
    // With a plate set on the still-unposted modal row, the driver append goes through.
    EXPECT_FALSE(falha([&] { dm->cdsCondutorVeiculo->append(); }));
    // Cancelled so the open driver row does not block appends on the other lists below.
    dm->cdsCondutorVeiculo->cancel();

    dm->cdsMunDescarrega->append();
    // The municipality row exists but has no code yet, so the linked document is still refused.
    EXPECT_EQ(falha([&] { dm->cdsDocVinculado->append(); }),
              QStringLiteral("Informe um município de descarregamento e tente novamente"));
    set(dm->cdsMunDescarrega, "cod_municipio", QStringLiteral("3304557"));
    dm->cdsDocVinculado->append();
    const QString documento = QStringLiteral("Informe um documento vinculado e tente novamente");
    // Both transport units and dangerous goods depend on a linked document with its access key
    // set.
    EXPECT_EQ(falha([&] { dm->cdsUnidadeTransp->append(); }), documento);
    EXPECT_EQ(falha([&] { dm->cdsPeri->append(); }), documento);
    set(dm->cdsDocVinculado, "chave_acesso", mdfedoc::sampleKey(55, 7101));
    dm->cdsUnidadeTransp->append();
    // Cargo-unit seals need a cargo unit; a transport unit alone does not satisfy them.
    EXPECT_EQ(falha([&] { dm->cdsLacreUnidadeTransp->append(); }),
              QStringLiteral("Informe uma unidade de carga e tente novamente"));
    dm->Cancel();
}

// When a new transport unit is posted without seals, one seal numbered "0" is added; editing an
// existing unit adds none, and a unit posted with its own seal keeps only it.
TEST_F(ManifestoDados, UnidadeNovaSemLacreGanhaUmLacreZeroUmaVezSo)
{
    auto dm = modulo();
    dm->Insert();
    dm->AddUnloadingMunicipality(QStringLiteral("3304557"));
    dm->cdsDocVinculado->append();
    set(dm->cdsDocVinculado, "chave_acesso", mdfedoc::sampleKey(55, 7201));
    dm->cdsDocVinculado->post();

    dm->cdsUnidadeTransp->append();
    // A new transport unit starts with type 7.
    EXPECT_EQ(v(dm->cdsUnidadeTransp, "tipo").toInt(), 7);
    set(dm->cdsUnidadeTransp, "cod_identificacao", QStringLiteral("CARRETA-1"));
    set(dm->cdsUnidadeTransp, "qtde_rateada", 12.5);
    dm->cdsUnidadeTransp->post();
    // The single seal here is the automatic one, since none was appended.
    ASSERT_EQ(dm->cdsLacreUnidadeTransp->recordCount(), 1);
    EXPECT_EQ(s(dm->cdsLacreUnidadeTransp, "numero_lacre"), QStringLiteral("0"));

    // An edited unit keeps its seals as the user left them.
    dm->cdsLacreUnidadeTransp->deleteRecord();
    // The seal was deleted first; the edit and post must not bring it back.
    dm->cdsUnidadeTransp->edit();
    set(dm->cdsUnidadeTransp, "cod_identificacao", QStringLiteral("CARRETA-2"));
    dm->cdsUnidadeTransp->post();
    EXPECT_EQ(dm->cdsLacreUnidadeTransp->recordCount(), 0);

    // A new cargo unit stored with its own seal gets no other.
    dm->cdsUnidadeCarga->append();
    // A new cargo unit starts with type 4.
    EXPECT_EQ(v(dm->cdsUnidadeCarga, "tipo").toInt(), 4);
    set(dm->cdsUnidadeCarga, "cod_identificacao", QStringLiteral("CONT-9"));
    dm->cdsLacreUnidadeCarga->append();
    set(dm->cdsLacreUnidadeCarga, "numero_lacre", QStringLiteral("LC-77"));
    dm->cdsLacreUnidadeCarga->post();
    // The unit is posted after its seal, so at post time it already has one and the automatic "0"
    // seal is not added.
    dm->cdsUnidadeCarga->post();
    ASSERT_EQ(dm->cdsLacreUnidadeCarga->recordCount(), 1);
    EXPECT_EQ(s(dm->cdsLacreUnidadeCarga, "numero_lacre"), QStringLiteral("LC-77"));
    dm->Cancel();
}

// Only an open manifest may be changed or deleted; each other status is written straight to the
// table and the module must refuse both Save and Delete.
TEST_F(ManifestoDados, SoUmManifestoAbertoSeAlteraOuExclui)
{
    const int rowId = novoManifesto(7301);
    // Each status code is paired with the description the module shows for it on load.
    for (const auto &[status, descricao] : {std::pair{"E", "Emitido"},
                                            {"X", "Emitido em Contingência"},
                                            {"F", "Encerrado"},
                                            {"C", "Cancelado"}}) {
        SCOPED_TRACE(status);
        // Status is changed in the database, bypassing the module, so the guard is what is under
        // test.
        db().execute(QStringLiteral("update mdfe set status = ? where row_id = ?"),
                     {QString::fromLatin1(status), rowId});
        auto dm = modulo();
        ASSERT_TRUE(dm->Find(rowId));
        EXPECT_EQ(s(dm->cdsDados, "desc_status"), QString::fromUtf8(descricao));
        // Edit and the field change are allowed; the refusal comes at Save.
        dm->Edit();
        set(dm->cdsDados, "observacoes", QStringLiteral("alterado"));
        EXPECT_EQ(falha([&] { dm->Save(); }),
                  QStringLiteral("Não é possível alterar um MDF-e que não esteja em aberto."));
        // Cancel is needed before Delete, since the header is still in edit state after the
        // refused Save.
        dm->Cancel();
        EXPECT_EQ(falha([&] { dm->Delete(); }),
                  QStringLiteral("Não é possível excluir um MDF-e que não esteja em aberto."));
        // No pending change on the header means the refused delete left nothing to apply.
        EXPECT_EQ(dm->cdsDados->changeCount(), 0);
    }
    // After four refusals the stored observation is still the one the manifest was created with.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("observacoes")).toString(),
              QStringLiteral("Carga frágil"));
}

// Deleting a stored manifest removes its detail rows in the checked tables and writes one audit
// event naming the document.
TEST_F(ManifestoDados, ExcluirLevaAArvoreEDeixaUmEventoDeAuditoria)
{
    const int rowId = novoManifesto(7401);
    const QString documento = colunaPorId(rowId, QStringLiteral("documento")).toString();
    // The event count is read before the delete so the check is exactly one more, whatever other
    // events exist.
    const int eventos = db().scalar(QStringLiteral("select count(*) from log_sys")).toInt();
    auto dm = modulo();
    ASSERT_TRUE(dm->Find(rowId));
    dm->Delete();
    // Delete alone only marks the header; salvar applies it to the database.
    salvar(*dm);

    // An invalid QVariant from the look-up means no row with that id remains.
    EXPECT_FALSE(colunaPorId(rowId, QStringLiteral("row_id")).isValid());
    for (const char *tabela :
         {"mdfe_mun_carrega", "mdfe_mun_descarrega", "mdfe_modal_rodoviario", "mdfe_seguro"})
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from %1 where mdfe_row_id = ?")
                                  .arg(QLatin1String(tabela)),
                              {rowId})
                      .toInt(),
                  0)
            << tabela;
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from log_sys")).toInt(), eventos + 1);
    const QList<QVariantList> evento = db().select(
        QStringLiteral("select observacoes, tipo from log_sys order by id desc rows 1"));
    // The audit text pads the number to six digits, e.g. stored "000000042" becomes 42 and then
    // "000042".
    EXPECT_EQ(evento.first().at(0).toString(),
              QStringLiteral("MDF-e Excluído - No. Documento: %1")
                  .arg(documento.toInt(), 6, 10, QLatin1Char('0')));
    // Event type "03" is the one written for this deletion.
    EXPECT_EQ(evento.first().at(1).toString(), QStringLiteral("03"));
}

// Setting a plate fills vehicle data and, for a third-party vehicle, its owner from this company's
// registers; the company's own plate clears the owner, and an unknown or non-traction plate clears
// what a plate brought.
TEST_F(ManifestoDados, PlacaPreencheVeiculoEProprietarioDaEmpresa)
{
    auto dm = modulo();
    dm->Insert();
    ClientDataSet *modal = dm->cdsModalRodoviario;
    modal->append();
    // A new modal row assumes the company's own vehicle, owner type 2.
    EXPECT_EQ(s(modal, "veiculo_pertence_empresa"), QStringLiteral("T"));
    EXPECT_EQ(v(modal, "prop_veiculo_tipo_proprietario").toInt(), 2);

    set(modal, "veiculo_placa", kPlacaTerceiro);
    // Every vehicle column below is copied from the register entry for this plate.
    EXPECT_EQ(s(modal, "veiculo_renavam"), QStringLiteral("12345678901"));
    EXPECT_EQ(v(modal, "veiculo_tara").toInt(), 9500);
    EXPECT_EQ(v(modal, "veiculo_capacidade_kg").toInt(), 25000);
    EXPECT_EQ(v(modal, "veiculo_capacidade_m3").toInt(), 80);
    EXPECT_EQ(s(modal, "veiculo_tipo_rodado"), QStringLiteral("03"));
    EXPECT_EQ(s(modal, "veiculo_tipo_carroceria"), QStringLiteral("02"));
    EXPECT_EQ(s(modal, "veiculo_uf"), QStringLiteral("MG"));
    // A third-party plate flips the ownership flag to F.
    EXPECT_EQ(s(modal, "veiculo_pertence_empresa"), QStringLiteral("F"));
    // The owner of code 1 in this company, not the other company's.
    EXPECT_EQ(s(modal, "prop_veiculo_cpf_cnpj"), kCpfProprietario);
    EXPECT_EQ(s(modal, "prop_veiculo_nome"), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(s(modal, "prop_veiculo_rntrc"), kRntrcProprietario);
    EXPECT_EQ(s(modal, "prop_veiculo_uf"), QStringLiteral("MG"));
    // The owner look-up sets owner type 1, replacing the default 2.
    EXPECT_EQ(v(modal, "prop_veiculo_tipo_proprietario").toInt(), 1);
    // The transporter type follows the vehicle's ownership: 2 for this third-party vehicle, back
    // to 0 for the company's own.
    EXPECT_EQ(dm->GetTipoTransportador(), 2);

    // The company's own vehicle in its place carries no third-party owner.
    set(modal, "veiculo_placa", kPlacaPropria);
    // The tare changes to the own vehicle's, showing the look-up runs on every plate change, not
    // just the first.
    EXPECT_EQ(v(modal, "veiculo_tara").toInt(), 7000);
    EXPECT_EQ(s(modal, "veiculo_pertence_empresa"), QStringLiteral("T"));
    for (const char *campo :
         {"prop_veiculo_cpf_cnpj", "prop_veiculo_rntrc", "prop_veiculo_nome", "prop_veiculo_ie"})
        EXPECT_TRUE(modal->fieldByName(QLatin1String(campo))->isNull()) << campo;
    // The owner's state falls back to SP, the company's default, instead of being cleared.
    EXPECT_EQ(s(modal, "prop_veiculo_uf"), QStringLiteral("SP"));
    EXPECT_EQ(v(modal, "prop_veiculo_tipo_proprietario").toInt(), 2);
    EXPECT_EQ(dm->GetTipoTransportador(), 0);

    // A plate of no vehicle (a trailer is not a traction unit) clears what
    // the plate brought, required columns included.
    set(modal, "veiculo_placa", kPlacaTerceiro);
    set(modal, "veiculo_placa", kPlacaReboque);
    // The third-party plate is set first so these columns are filled; the trailer plate then has
    // to clear each of them, not merely leave them empty.
    for (const char *campo : {"veiculo_renavam",
                              "veiculo_tara",
                              "veiculo_capacidade_kg",
                              "veiculo_capacidade_m3",
                              "veiculo_tipo_rodado",
                              "veiculo_tipo_carroceria",
                              "veiculo_uf",
                              "prop_veiculo_cpf_cnpj",
                              "prop_veiculo_nome"})
        EXPECT_TRUE(modal->fieldByName(QLatin1String(campo))->isNull()) << campo;
    // As with the own vehicle, the owner's state returns to SP rather than null.
    EXPECT_EQ(s(modal, "prop_veiculo_uf"), QStringLiteral("SP"));

    set(modal, "veiculo_placa", kPlacaTerceiro);
    // The modal row is posted with a traction plate so the trailer list will accept an append.
    modal->post();
    dm->cdsRodoReboque->append();
    set(dm->cdsRodoReboque, "placa", kPlacaReboque);
    // A trailer plate fills the trailer row from the same register, including its owner type 1.
    EXPECT_EQ(v(dm->cdsRodoReboque, "tara").toInt(), 6000);
    EXPECT_EQ(s(dm->cdsRodoReboque, "tipo_carroceria"), QStringLiteral("04"));
    EXPECT_EQ(s(dm->cdsRodoReboque, "prop_cpf_cnpj"), kCpfProprietario);
    EXPECT_EQ(v(dm->cdsRodoReboque, "prop_tipo_proprietario").toInt(), 1);
    set(dm->cdsRodoReboque, "placa", QStringLiteral("ZZZ9999"));
    // A plate with no register entry clears the trailer's tare and owner.
    EXPECT_TRUE(dm->cdsRodoReboque->fieldByName(QStringLiteral("tara"))->isNull());
    EXPECT_TRUE(dm->cdsRodoReboque->fieldByName(QStringLiteral("prop_cpf_cnpj"))->isNull());
    dm->Cancel();
}

// Look-ups from registers: driver by CPF, insurer by code, responsible party by choice, linked
// document by access key and route state by typed code.
TEST_F(ManifestoDados, CpfCodigoEChavePreenchemCondutorSeguradoraEDocumento)
{
    // A note with items is inserted so the access-key look-up has accounting value and gross
    // weight to bring.
    db().execute(
        QStringLiteral(
            "insert into notas (id, chave_acesso, valor_contabil) values (901, ?, 1234.56)"),
        {mdfedoc::sampleKey(55, 7601)});
    db().execute(
        QStringLiteral("insert into produtos (acodproduto, npeso_bruto) values (901, 2.5)"));
    // Four units of a product weighing 2.5 make the 10 of gross weight expected below.
    db().execute(QStringLiteral(
        "insert into notas_items (id, nota_id, acodproduto, nqtde) values (901, 901, 901, 4)"));

    auto dm = comModal();
    dm->cdsCondutorVeiculo->append();
    set(dm->cdsCondutorVeiculo, "cpf", kCpfCondutor);
    EXPECT_EQ(s(dm->cdsCondutorVeiculo, "nome"), kNomeCondutor);
    EXPECT_EQ(s(dm->cdsCondutorVeiculo, "fone"), QStringLiteral("11999998888"));
    // A driver added this way is flagged as not added after sending.
    EXPECT_EQ(s(dm->cdsCondutorVeiculo, "inc_apos_enviado"), QStringLiteral("F"));
    set(dm->cdsCondutorVeiculo, "cpf", cpf(300000001));
    // A valid CPF with no driver register clears the name.
    EXPECT_TRUE(dm->cdsCondutorVeiculo->fieldByName(QStringLiteral("nome"))->isNull());
    dm->cdsCondutorVeiculo->cancel();

    ClientDataSet *seguro = dm->cdsSeguro;
    seguro->append();
    // A new insurance row starts with responsible 0.
    EXPECT_EQ(v(seguro, "responsavel").toInt(), 0);
    set(seguro, "codigo_seguradora", kCodigoSeguradora);
    EXPECT_EQ(v(seguro, "seguradora_row_id").toInt(), 1);
    EXPECT_EQ(s(seguro, "nome_seguradora"), QStringLiteral("SEGURADORA BOA VIAGEM"));
    EXPECT_EQ(s(seguro, "cnpj_seguradora"), kCnpjSeguradora);
    set(seguro, "numero_apolice", QStringLiteral("AP-1"));
    set(seguro, "responsavel", 1);
    // Responsible 1 takes the issuing company's CNPJ and keeps the policy typed before.
    EXPECT_EQ(s(seguro, "cpf_cnpj_responsavel"), mdfesvc::kCnpj);
    EXPECT_EQ(s(seguro, "numero_apolice"), QStringLiteral("AP-1"));
    set(seguro, "responsavel", 2);
    // Responsible 2 clears the responsible document and every insurer and policy column.
    for (const char *campo : {"cpf_cnpj_responsavel",
                              "codigo_seguradora",
                              "numero_apolice",
                              "seguradora_row_id",
                              "nome_seguradora",
                              "cnpj_seguradora"})
        EXPECT_TRUE(seguro->fieldByName(QLatin1String(campo))->isNull()) << campo;
    seguro->cancel();

    dm->AddUnloadingMunicipality(QStringLiteral("3304557"));
    // Adding an unloading municipality by code fills its city name from the register.
    EXPECT_EQ(s(dm->cdsMunDescarrega, "cidade_descricao"), QStringLiteral("RIO DE JANEIRO"));
    ClientDataSet *docs = dm->cdsDocVinculado;
    docs->append();
    set(docs, "chave_acesso", mdfedoc::sampleKey(55, 7601));
    EXPECT_EQ(s(docs, "modelo_documento"), QStringLiteral("55"));
    // Currency fields hold four decimal places, so 1234.56 reads as 12345600.
    EXPECT_EQ(docs->fieldByName(QStringLiteral("valor_contabil"))->asCurrency(), 12345600);
    // Gross weight is item weight times quantity, 2.5 × 4 = 10, read as 100000.
    EXPECT_EQ(docs->fieldByName(QStringLiteral("npeso_bruto"))->asCurrency(), 100000);
    set(docs, "chave_acesso", mdfedoc::sampleKey(57, 7602));
    // The document model comes from the key itself, here 57, even with no note in the register.
    EXPECT_EQ(s(docs, "modelo_documento"), QStringLiteral("57"));
    set(docs, "chave_acesso", QVariant());
    // Clearing the key clears the model and zeroes value and weight.
    EXPECT_TRUE(docs->fieldByName(QStringLiteral("modelo_documento"))->isNull());
    EXPECT_EQ(docs->fieldByName(QStringLiteral("valor_contabil"))->asCurrency(), 0);
    EXPECT_EQ(docs->fieldByName(QStringLiteral("npeso_bruto"))->asCurrency(), 0);

    dm->cdsInfPercurso->append();
    // setText goes through the field's text path, which upper-cases the state before the name
    // look-up.
    dm->cdsInfPercurso->fieldByName(QStringLiteral("uf"))->setText(QStringLiteral("mg"));
    EXPECT_EQ(s(dm->cdsInfPercurso, "uf"), QStringLiteral("MG"));
    EXPECT_EQ(s(dm->cdsInfPercurso, "anomeuf"), QStringLiteral("MINAS GERAIS"));
    dm->Cancel();
}

// Each list refuses a value already present in another of its rows, cancelling the edit;
// comparison ignores the row being edited and the letter case of states.
TEST_F(ManifestoDados, ValoresRepetidosNaMesmaListaSaoRecusados)
{
    auto dm = comModal();
    dm->AddLoadingMunicipality(QStringLiteral("3550308"));
    // The second add of the same code is refused with the value in the message.
    EXPECT_EQ(falha([&] { dm->AddLoadingMunicipality(QStringLiteral("3550308")); }),
              QStringLiteral("Registro já existe: 3550308"));
    // The refused add leaves the list browsing with only the first row.
    EXPECT_EQ(dm->cdsMunCarrega->state(), DataSetState::Browse) << "the edit is cancelled";
    EXPECT_EQ(dm->cdsMunCarrega->recordCount(), 1);
    // Editing a row to its own value is no duplicate.
    dm->cdsMunCarrega->edit();
    set(dm->cdsMunCarrega, "cod_municipio", QStringLiteral("3550308"));
    // The row being edited is excluded from the duplicate search, so reposting its own code
    // passes.
    EXPECT_NO_THROW(dm->cdsMunCarrega->post());

    dm->AddRouteUF(QStringLiteral("MG"));
    // Typed in lower case, it is the same state.
    dm->cdsInfPercurso->append();
    dm->cdsInfPercurso->fieldByName(QStringLiteral("uf"))->setText(QStringLiteral("mg"));
    // Lower-case "mg" is upper-cased by the text path, so it matches the stored MG and the post is
    // refused.
    EXPECT_EQ(falha([&] { dm->cdsInfPercurso->post(); }), QStringLiteral("Registro já existe: MG"));

    dm->cdsCondutorVeiculo->append();
    set(dm->cdsCondutorVeiculo, "cpf", kCpfCondutor);
    dm->cdsCondutorVeiculo->post();
    dm->cdsCondutorVeiculo->append();
    set(dm->cdsCondutorVeiculo, "cpf", kCpfCondutor);
    // For drivers the duplicate check runs at post, and the refused row is not kept.
    EXPECT_EQ(falha([&] { dm->cdsCondutorVeiculo->post(); }),
              QStringLiteral("Registro já existe: %1").arg(kCpfCondutor));
    EXPECT_EQ(dm->cdsCondutorVeiculo->recordCount(), 1);

    dm->AddUnloadingMunicipality(QStringLiteral("3304557"));
    const QString chave = mdfedoc::sampleKey(55, 7701);
    dm->cdsDocVinculado->append();
    set(dm->cdsDocVinculado, "chave_acesso", chave);
    dm->cdsDocVinculado->post();
    dm->cdsDocVinculado->append();
    // For linked documents the check runs as the key is set, before the row is posted.
    EXPECT_EQ(falha([&] { set(dm->cdsDocVinculado, "chave_acesso", chave); }),
              QStringLiteral("Registro já existe: %1").arg(chave));
    EXPECT_EQ(dm->cdsDocVinculado->recordCount(), 1);
    dm->Cancel();
}

// A key already used by another stored manifest asks the user first; a no keeps the field empty, a
// yes lets it through, while a malformed key or a model that disagrees with the key is refused
// outright.
TEST_F(ManifestoDados, ChaveDeOutroManifestoPerguntaAntes)
{
    const QString chave = mdfedoc::sampleKey(55, 7801);
    novoManifesto(7801);

    auto dm = modulo();
    dm->Insert();
    dm->AddUnloadingMunicipality(QStringLiteral("3304557"));
    dm->cdsDocVinculado->append();
    // The queued answer is consumed by the next confirmation the module asks.
    ui->queueConfirmation(false);
    EXPECT_EQ(falha([&] { set(dm->cdsDocVinculado, "chave_acesso", chave); }),
              QStringLiteral("Operação cancelada pelo usuario"));
    // Exactly one question is asked for the reused key.
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(ui->confirmations().first().caption, QStringLiteral("Documento vinculado"));
    EXPECT_EQ(
        ui->confirmations().first().text,
        QStringLiteral("A chave de acesso informada já consta em outro MDF-e, deseja continuar "
                       "mesmo assim?"));
    // The refused answer leaves the key unset.
    EXPECT_TRUE(dm->cdsDocVinculado->fieldByName(QStringLiteral("chave_acesso"))->isNull());

    // With a yes queued the same key is accepted.
    ui->queueConfirmation(true);
    set(dm->cdsDocVinculado, "chave_acesso", chave);
    EXPECT_EQ(s(dm->cdsDocVinculado, "chave_acesso"), chave);
    // Flipping the character at index 43 between '0' and '1' makes the key fail its check, so no
    // question is asked and the change is refused.
    EXPECT_EQ(falha([&] {
                  set(dm->cdsDocVinculado,
                      "chave_acesso",
                      QString(chave).replace(
                          43, 1, QLatin1Char(chave.at(43) == QLatin1Char('0') ? '1' : '0')));
              }),
              QStringLiteral("Chave de acesso inválida"));
    set(dm->cdsDocVinculado, "modelo_documento", QStringLiteral("57"));
    // The model is checked against the key only at post, so setting 57 itself is accepted.
    EXPECT_EQ(
        falha([&] { dm->cdsDocVinculado->post(); }),
        QStringLiteral("Modelo da MDF-e informado está diferente do constante na chave de acesso"));
    dm->Cancel();
}

// Each field validator refuses its bad value with its own message and leaves the field's old value
// in place.
TEST_F(ManifestoDados, ValidadoresDosCamposRecusamComAMensagemDoCampo)
{
    struct Caso
    {
        const char *nome;
        std::function<ClientDataSet *(TManifestoDocFiscal &)> lista;
        const char *campo;
        QVariant valor;
        const char *mensagem;
    };
    // Header columns are checked on the header row opened by comModal.
    auto dados = [](TManifestoDocFiscal &dm) {
        return dm.cdsDados;
    };
    auto modal = [](TManifestoDocFiscal &dm) {
        return dm.cdsModalRodoviario;
    };
    // Builds a picker that appends a row to the list given by a pointer to member, so each case
    // starts on a fresh row.
    auto lista = [](ClientDataSet *const TManifestoDocFiscal::*membro) {
        return [membro](TManifestoDocFiscal &dm) {
            (dm.*membro)->append();
            return dm.*membro;
        };
    };
    // Messages are stored as UTF-8 literals and decoded before comparison, because several contain
    // accented letters.
    const Caso casos[] = {
        {"valor negativo",
         dados,
         "vr_total_carga",
         -1.0,
         "Não são permitidos números negativos neste campo: (Vr. Carga)"},
        {"peso nulo", dados, "peso_bruto_total", QVariant(), "Campo requerido: (Peso Bruto)"},
        {"serie com letra",
         dados,
         "serie",
         QStringLiteral("0A1"),
         "Valor informado inválido. Só serão permitidos números."},
        {"uf inicial", dados, "uf_ini", QStringLiteral("XX"), "UF inválida"},
        {"codigo de municipio curto",
         lista(&TManifestoDocFiscal::cdsMunCarrega),
         "cod_municipio",
         QStringLiteral("355030"),
         "O código do município deve ter 7(sete) dígitos. Verifique e tente novamente."},
        {"codigo de municipio com letra",
         lista(&TManifestoDocFiscal::cdsMunDescarrega),
         "cod_municipio",
         QStringLiteral("33A4557"),
         "Valor informado para o código do município é inválido. São permitidos apenas números."},
        {"placa fora da mascara",
         modal,
         "veiculo_placa",
         QStringLiteral("AB12345"),
         "A placa digitada não está correta, por favor tente novamente!"},
        {"tara acima", modal, "veiculo_tara", 1000000, "Informe um valor entre 0 e 999999"},
        {"capacidade m3 acima",
         modal,
         "veiculo_capacidade_m3",
         1000,
         "Informe um valor entre 0 e 999"},
        {"renavam com letra",
         modal,
         "veiculo_renavam",
         QStringLiteral("1234X"),
         "Valor informado inválido. Só serão permitidos números."},
        {"rntrc com simbolo",
         modal,
         "prop_veiculo_rntrc",
         QStringLiteral("12#4"),
         "Valor informado inválido. Só são permitidos números ou letras."},
        {"rntrc com letras",
         modal,
         "rntrc",
         QStringLiteral("ABCD1234"),
         "RNTRC: informe 8 dígitos"},
        {"rntrc do proprietario curto",
         modal,
         "prop_veiculo_rntrc",
         QStringLiteral("1234567"),
         "RNTRC: informe 8 dígitos"},
        {"ciot curto",
         lista(&TManifestoDocFiscal::cdsCIOT),
         "ciot",
         QStringLiteral("12345"),
         "CIOT: informe 12 dígitos"},
        {"cpf do proprietario",
         modal,
         "prop_veiculo_cpf_cnpj",
         QStringLiteral("11144477700"),
         "CPF inválido"},
        {"lacre com simbolo",
         lista(&TManifestoDocFiscal::cdsLacres),
         "numero_lacre",
         QStringLiteral("L#1"),
         "Valor informado inválido. Só são permitidos números ou letras."},
        {"autorizado com doze digitos",
         lista(&TManifestoDocFiscal::cdsAutDownload),
         "cpf_cnpj",
         QStringLiteral("112223330001"),
         "Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ"},
        {"uf de percurso",
         lista(&TManifestoDocFiscal::cdsInfPercurso),
         "uf",
         QStringLiteral("C,"),
         "UF inválida"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        auto dm = comModal();
        ClientDataSet *ds = c.lista(*dm);
        // The modal row was already posted by comModal, so it must be put back in edit before a
        // field can be set.
        if (ds == dm->cdsModalRodoviario)
            ds->edit();
        // The value before the attempt is kept to show the refusal does not change it.
        const QVariant antes = v(ds, c.campo);
        const auto r = falha([&] { set(ds, c.campo, c.valor); });
        EXPECT_EQ(r, QString::fromUtf8(c.mensagem));
        // A refused validator leaves the stored value as it was.
        EXPECT_EQ(v(ds, c.campo), antes) << "the field keeps its value";
        dm->Cancel();
    }
    // The plate check is the application layer's.
    auto dm = comModal();
    dm->cdsModalRodoviario->edit();
    // A lower-case plate is refused by the exception type EValidationError rather than a message
    // match.
    EXPECT_THROW(set(dm->cdsModalRodoviario, "veiculo_placa", QStringLiteral("abc1234")),
                 uTypes::EValidationError);
    dm->Cancel();
}

// ValidateManifest reads the module's rows: a complete manifest passes silently, a changed cargo
// value raises a question and an abort, and no loading municipality is refused with a message.
TEST_F(ManifestoDados, ValidarManifestoLeOModuloEPerguntaPeloUsuario)
{
    auto dm = modulo();
    comporManifesto(*dm, 7901);
    // A manifest built by comporManifesto passes with no question asked.
    EXPECT_NO_THROW(dm->ValidateManifest());
    EXPECT_TRUE(ui->confirmations().isEmpty());

    // Currency units have four decimals, so this sets a cargo value of 100.00.
    dm->cdsDados->fieldByName(QStringLiteral("vr_total_carga"))->setAsCurrency(1000000);
    // The changed value leads to one question and then EAbort.
    EXPECT_THROW(dm->ValidateManifest(), EAbort);
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(ui->confirmations().first().caption, QStringLiteral("Salvar MDF-e"));

    // The loading municipality is deleted so validation finds none.
    dm->cdsMunCarrega->first();
    dm->cdsMunCarrega->deleteRecord();
    EXPECT_EQ(
        falha([&] { dm->ValidateManifest(); }),
        QStringLiteral(
            "Não foi informado nenhum município de carregamento, verifique e tente novamente"));
    dm->Cancel();
}

// Counts and sums walk every unloading municipality and its documents, then put both cursors back
// where they were.
TEST_F(ManifestoDados, ContagensESomasPercorremTudoEVoltamAoLugar)
{
    auto dm = modulo();
    dm->Insert();
    // Builds one linked document under the current municipality, with value and weight set after
    // the key look-up so they are not overwritten.
    auto documento = [&](int modelo, int numero, qint64 valor, qint64 peso) {
        dm->cdsDocVinculado->append();
        set(dm->cdsDocVinculado, "chave_acesso", mdfedoc::sampleKey(modelo, numero));
        dm->cdsDocVinculado->fieldByName(QStringLiteral("valor_contabil"))->setAsCurrency(valor);
        dm->cdsDocVinculado->fieldByName(QStringLiteral("npeso_bruto"))->setAsCurrency(peso);
        dm->cdsDocVinculado->post();
    };
    dm->AddUnloadingMunicipality(QStringLiteral("3304557"));
    documento(55, 8001, 100000, 5000);
    documento(57, 8002, 200000, 7000);
    dm->AddUnloadingMunicipality(QStringLiteral("3550308"));
    documento(55, 8003, 300000, 11000);
    // Cursors are parked on the first municipality and its last document before the walks.
    dm->cdsMunDescarrega->first();
    dm->cdsDocVinculado->last();
    const QString chave = s(dm->cdsDocVinculado, "chave_acesso");

    // Counting by model covers both municipalities: two NF-e (55), one CT-e (57), no 58.
    EXPECT_EQ(dm->CountLinkedDocuments(QStringLiteral("55")), 2);
    EXPECT_EQ(dm->CountLinkedDocuments(QStringLiteral("57")), 1);
    EXPECT_EQ(dm->CountLinkedDocuments(QStringLiteral("58")), 0);
    // 100000 + 200000 + 300000 = 600000, across both municipalities.
    EXPECT_EQ(dm->SumValorContabil(), 600000);
    // 5000 + 7000 + 11000 = 23000.
    EXPECT_EQ(dm->SumPesoBruto(), 23000);
    // After the walks, the municipality cursor is back on the first row.
    EXPECT_EQ(s(dm->cdsMunDescarrega, "cod_municipio"), QStringLiteral("3304557"));
    EXPECT_EQ(s(dm->cdsDocVinculado, "chave_acesso"), chave);
    // Two unloading rows give next id 3; an empty list gives 1.
    EXPECT_EQ(dm->NextRowId(*dm->cdsMunDescarrega), 3);
    EXPECT_EQ(dm->NextRowId(*dm->cdsAutDownload), 1);
    dm->Cancel();
}

// Each page has its own state list and city list; moving the state on one page filters only that
// page's cities.
TEST_F(ManifestoDados, ListasDeEstadosECidadesSeguemOEstado)
{
    auto dm = modulo();
    ASSERT_TRUE(dm->cdsRegioesMunCarrega->active());
    // Locating SP filters the loading cities to that state.
    ASSERT_TRUE(dm->cdsRegioesMunCarrega->locate(QStringLiteral("AUF"), QStringLiteral("SP")));
    QStringList cidades;
    for (dm->cdsCidadesMunCarrega->first(); !dm->cdsCidadesMunCarrega->eof();
         dm->cdsCidadesMunCarrega->next())
        cidades << s(dm->cdsCidadesMunCarrega, "cidade_descricao");
    // Cities come sorted by name.
    EXPECT_EQ(cidades, (QStringList{QStringLiteral("CAMPINAS"), QStringLiteral("SAO PAULO")}));
    ASSERT_TRUE(dm->cdsRegioesMunDescarrega->locate(QStringLiteral("AUF"), QStringLiteral("RJ")));
    EXPECT_EQ(dm->cdsCidadesMunDescarrega->recordCount(), 1);
    EXPECT_EQ(s(dm->cdsCidadesMunDescarrega, "cidade_cod_ibge"), QStringLiteral("3304557"));
    // Locating RJ on the unloading page leaves the loading page on SP with two cities.
    EXPECT_EQ(dm->cdsCidadesMunCarrega->recordCount(), 2) << "each page keeps its own state";
}

// A state's municipalities in the order a clerk reads them: a name whose
// letter has an accent, its first letter's too, among the plain ones.
TEST_F(ManifestoDados, CidadesDoEstadoEmOrdemAlfabetica)
{
    // The expected names come from the fixture, in the order the lists must show.
    const QStringList esperado = municipiosDeMinas();
    // The guard removes this state's cities when the test ends, including on an early ASSERT.
    const auto limpar = qScopeGuard(
        [] { db().execute(QStringLiteral("delete from cidade where uf_cod_ibge = '31'")); });

    auto dm = modulo();
    // Both pages are checked, since each has its own city list.
    for (const auto &[regioes, cidades] :
         {std::pair{dm->cdsRegioesMunCarrega, dm->cdsCidadesMunCarrega},
          std::pair{dm->cdsRegioesMunDescarrega, dm->cdsCidadesMunDescarrega}}) {
        ASSERT_TRUE(regioes->locate(QStringLiteral("AUF"), QStringLiteral("MG")));
        QStringList nomes;
        for (cidades->first(); !cidades->eof(); cidades->next())
            nomes << s(cidades, "cidade_descricao");
        // Names are joined into one string so a failure shows the whole order.
        EXPECT_EQ(nomes.join(QLatin1Char('|')).toStdString(),
                  esperado.join(QLatin1Char('|')).toStdString())
            << cidades->objectName().toStdString();
    }
}

// The document field has no edit mask, so either CPF or CNPJ can be typed; after posting, the
// display mask follows the stored length.
TEST_F(ManifestoDados, MascaraDeCpfOuCnpjPeloTamanhoDoQueFoiGravado)
{
    auto dm = comModal();
    platform::db::Field *documento = nullptr;
    dm->cdsAutDownload->append();
    documento = dm->cdsAutDownload->fieldByName(QStringLiteral("cpf_cnpj"));
    // An empty mask lets both the 11-digit and 14-digit forms be typed.
    EXPECT_TRUE(documento->editMask().isEmpty()) << "either document can be typed";
    // Punctuation typed in is stripped before storing.
    documento->setText(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(documento->asString(), QStringLiteral("11222333000181"));
    // The edit text is the bare digits.
    EXPECT_EQ(documento->text(), QStringLiteral("11222333000181")) << "edited without mask";
    dm->cdsAutDownload->post();
    // Fourteen stored digits display in the CNPJ format.
    EXPECT_EQ(documento->displayText(), QStringLiteral("11.222.333/0001-81"));
    dm->cdsAutDownload->edit();
    EXPECT_TRUE(documento->editMask().isEmpty());
    documento->setText(kCpfCondutor);
    dm->cdsAutDownload->post();
    // Eleven stored digits display in the CPF format.
    EXPECT_EQ(documento->displayText(), QStringLiteral("123.456.789-09"));
    dm->Cancel();
}

// Only contingency rows from 2010 onward are counted; the row a minute before the year boundary is
// left out, the row at its first minute counts, and the E row does not.
TEST_F(ManifestoDados, ContingenciaContaSoDesde2010)
{
    auto dm = modulo();
    // The count before the inserts is the baseline, so existing rows do not matter.
    const int antes = dm->CountContingency();
    // Ids come from the same generator as the module, so they do not clash with stored manifests.
    const QString insercao = QStringLiteral(
        "insert into mdfe (row_id, acodempresa, status, dh_lancamento) values (gen_id(mdfe_idgen, "
        "1), '1', ?, ?)");
    db().execute(insercao, {QStringLiteral("X"), QDateTime(QDate(2009, 12, 31), QTime(23, 59))});
    db().execute(insercao, {QStringLiteral("X"), QDateTime(QDate(2010, 1, 1), QTime(0, 0))});
    db().execute(insercao, {QStringLiteral("E"), QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
    // Of the three inserts only one counts.
    EXPECT_EQ(dm->CountContingency(), antes + 1);
}

// StoreSendResult on a missing row is accepted, but authorising it fails; for a stored row
// mdfeProc wraps the stored XML without its declaration and appends the protocol.
TEST_F(ManifestoDados, GravacaoDoResultadoEMdfeProcDoQueFoiGuardado)
{
    auto dm = modulo();
    // No error is raised for a row id that does not exist.
    EXPECT_NO_THROW(dm->StoreSendResult(-5,
                                        1,
                                        TRelogioFiscal::Agora(),
                                        QStringLiteral("E"),
                                        QStringLiteral("<MDFe/>"),
                                        QStringLiteral("1")));
    EXPECT_EQ(falha([&] {
                  dm->AuthorizeManifest(-5, QStringLiteral("1"), QStringLiteral("<protMDFe/>"));
              }),
              QStringLiteral("Autorizar: MDF-e não encontrado."));

    const int rowId = novoManifesto(8101);
    // The mdfeProc prefix every case must start with.
    const QString inicio
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?><mdfeProc "
                         "versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">");
    // guardado is what StoreSendResult keeps, procMeio is what must appear between the prefix and
    // the protocol.
    const struct
    {
        const char *nome;
        const char *guardado;
        const char *procMeio;
    } casos[] = {
        {"com declaracao",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe xmlns=\"x\"><a>São</a></MDFe>",
         "<MDFe xmlns=\"x\"><a>São</a></MDFe>"},
        {"sem declaracao", "<MDFe><b/></MDFe>", "<MDFe><b/></MDFe>"},
        {"sem MDFe", "<outro/>", "<outro/>"},
    };
    // The same row is reused; each pass overwrites the stored XML and protocol.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        dm->StoreSendResult(rowId,
                            3,
                            TRelogioFiscal::Agora(),
                            QStringLiteral("E"),
                            QString::fromUtf8(c.guardado),
                            mdfedoc::sampleKey(58, 8101));
        dm->AuthorizeManifest(
            rowId, QStringLiteral("935240000000001"), QStringLiteral("<protMDFe>p</protMDFe>"));
        // An XML declaration in the stored text is dropped; text with no declaration, MDFe root or
        // not, is copied unchanged.
        EXPECT_EQ(dm->BuildMdfeProc(rowId),
                  inicio + QString::fromUtf8(c.procMeio)
                      + QStringLiteral("<protMDFe>p</protMDFe></mdfeProc>"));
    }
    // Rolled back while keeping the transaction open, so the writes of this test do not reach the
    // next.
    ConexaoMDFe().GetTransaction()->rollbackRetaining();
}

// Printing is allowed only for issued, contingency and closed manifests, and for a cancelled one
// with no batch; a cancelled one with a batch or an open one is refused.
TEST_F(ManifestoDados, SoSeImprimeOQueFoiEmitido)
{
    auto dm = modulo();
    // An unknown key is refused with the key in the message.
    EXPECT_EQ(falha([&] { dm->CheckPrintable(QStringLiteral("123")); }),
              QStringLiteral("MDF-e não localizado, chave de acesso: 123"));
    const int rowId = novoManifesto(8201);
    // A manifest never sent has no key, so the message ends with an empty key.
    EXPECT_EQ(falha([&] { dm->CheckPrintableById(rowId); }),
              QStringLiteral("MDF-e não localizado, chave de acesso: "))
        << "never sent, no key";
    const QString chave = mdfedoc::sampleKey(58, 8201);
    // Each tuple is status, batch and whether printing is allowed; a null batch is passed as an
    // empty QVariant.
    for (const auto &[status, lote, imprime] : {std::tuple{"E", QVariant(5), true},
                                                {"X", QVariant(0), true},
                                                {"F", QVariant(5), true},
                                                {"C", QVariant(5), false},
                                                {"A", QVariant(5), false},
                                                {"C", QVariant(), true}}) {
        SCOPED_TRACE(std::string(status) + (lote.isNull() ? " sem lote" : ""));
        db().execute(
            QStringLiteral(
                "update mdfe set status = ?, num_lote = ?, chave_acesso = ? where row_id = ?"),
            {QString::fromLatin1(status), lote, chave, rowId});
        // Printing is checked by key after the status, batch and key are written to the row.
        const auto r = falha([&] { dm->CheckPrintable(chave); });
        if (imprime)
            EXPECT_FALSE(r) << r->toStdString();
        else
            EXPECT_EQ(r, QStringLiteral("Operação inválida: MDF-e não autorizado"));
    }
}

// Sending a row that does not exist is refused before any validation or request.
TEST_F(ManifestoDados, EnviarUmaLinhaQueNaoExisteNaoValidaNemEnvia)
{
    auto dm = modulo();
    // The refusal comes from the module, with its own message.
    EXPECT_EQ(falha([&] { dm->BuildAndSend(-77); }), QStringLiteral("MDFe não encontrado"));
    // No request reached the synchronous reception service.
    EXPECT_EQ(pedidos(authority::service::RecepcaoSinc), 0);
}

} // namespace
