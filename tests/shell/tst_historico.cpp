// ctest-labels: db
// A carrier's history grows: opening a manifest, the manifest searches and
// the event look-ups read through indexes whatever the index statistics say.
// The database is made from db/schema.sql and never has its statistics
// recomputed, as a history grown in production.

#include "lib/core/uAppCore.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/kxIBQuery.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "tests/support/manifesto/ManifestoFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace manifesto;
using platform::db::Statement;
using platform::db::Transaction;

namespace {

// Checks that statements the program runs on a grown history read through indexes, with statistics
// never recomputed. plano prepares a statement inside a transaction that is rolled back and
// returns the server's plan text; the tests look for an index name in it and for no NATURAL or
// SORT. linhasLidas reads this connection's record counters from the monitoring tables, and
// lidasPor takes the difference of those counters around a second run of a step. historico fills
// the tables with closed manifests, each with a road modal, so that a scan would show in the
// counts.
class Historico : public ManifestoTest
{
protected:
    // The plan the server makes of the statement, prepared on the
    // process-wide connection.
    static QString plano(const QString &sql)
    {
        // Only preparing is needed for the plan, so the transaction is rolled back and nothing is
        // changed.
        Transaction tr(connection().GetDatabase());
        tr.start();
        Statement st(*connection().GetDatabase(), &tr);
        st.setSql(sql);
        const QString plan = st.plan();
        tr.rollback();
        return plan;
    }

    // Rows the process-wide connection has read so far, by index or not.
    static qint64 linhasLidas()
    {
        // A new transaction on each call, so each call sees the counters as they are now and not
        // those of an earlier snapshot.
        Transaction tr(connection().GetDatabase());
        tr.start();
        Statement st(*connection().GetDatabase(), &tr);
        st.setSql(QStringLiteral(
            "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a "
            "join mon$record_stats r on r.mon$stat_id = a.mon$stat_id where "
            "a.mon$attachment_id = current_connection"));
        st.execute();
        // Sequential plus indexed reads: a scan and an index look-up both raise the total.
        const qint64 lidas = st.value(0).toLongLong();
        st.close();
        tr.rollback();
        return lidas;
    }

    // Rows the step reads, after a first run that leaves the tables'
    // metadata loaded.
    template<typename Passo>
    static qint64 lidasPor(Passo passo)
    {
        passo();
        const qint64 antes = linhasLidas();
        passo();
        // The difference counts only the second run, so metadata loading on the first run is left
        // out.
        return linhasLidas() - antes;
    }

    // A history of closed manifests, each with its road modal.
    static void historico(int quantos)
    {
        // For each id from the generator: documento is id plus 500000 padded to nine digits, the
        // key is id padded to 44 with '7', and dh_lancamento is id minutes after midnight of
        // 2021-01-01. For example, id 1 gives "000500001", 43 sevens then "1", and 00:01.
        db().execute(QStringLiteral(
                         "execute block as declare i integer = 0; declare id integer; begin "
                         "while (i < %1) do begin "
                         "id = gen_id(mdfe_idgen, 1); "
                         "insert into mdfe (row_id, acodempresa, serie, documento, status, "
                         "chave_acesso, dh_lancamento) values (:id, '1', '001', "
                         "lpad(:id + 500000, 9, '0'), 'F', lpad(:id, 44, '7'), "
                         "dateadd(:id minute to timestamp '2021-01-01 00:00')); "
                         "insert into mdfe_modal_rodoviario (row_id, mdfe_row_id, veiculo_placa) "
                         "values (gen_id(mdfe_modal_rodoviario_idgen, 1), :id, 'ABC1D23'); "
                         "i = i + 1; end end")
                         .arg(quantos));
    }
};

TEST_F(Historico, OpeningAManifestReadsEveryListThroughItsParentKeyIndex)
{
    auto dm = modulo();
    // Fills qryDados with the lookup by document and series, so its SQL text is the one opening a
    // manifest runs.
    dm->FindByDocument(QStringLiteral("000000001"), QStringLiteral("001"));
    const QString mestre = plano(dm->qryDados->sqlText());
    EXPECT_TRUE(mestre.contains(QLatin1String("IX_MDFE_DOCUMENTO"))) << mestre.toStdString();
    EXPECT_FALSE(mestre.contains(QLatin1String("NATURAL"))) << mestre.toStdString();

    // Every child list of a manifest; each must be read in order from its parent-key index, with
    // no scan and no sort.
    const platform::db::QueryDataSet *listas[] = {
        dm->qryMunCarrega,      dm->qryInfPercurso,  dm->qryMunDescarrega,
        dm->qryDocVinculado,    dm->qryUnidadeTransp, dm->qryPeri,
        dm->qryLacreUnidadeTransp, dm->qryUnidadeCarga, dm->qryLacreUnidadeCarga,
        dm->qryAutDownload,     dm->qryLacres,       dm->qryModalRodoviario,
        dm->qryRodoReboque,     dm->qryValePedagio,  dm->qryCondutorVeiculo,
        dm->qryCIOT,            dm->qryContratante,  dm->qryLacresRodo,
        dm->qrySeguro,          dm->qrySeguroAverbacao};
    for (const platform::db::QueryDataSet *lista : listas) {
        const QString plan = plano(lista->sqlText());
        SCOPED_TRACE(lista->objectName().toStdString() + ": " + plan.toStdString());
        // In row_id order straight from the index on (parent key, row_id).
        EXPECT_TRUE(plan.contains(QRegularExpression(QStringLiteral("ORDER IX_MDFE_\\w+_PAI"))));
        EXPECT_FALSE(plan.contains(QLatin1String("NATURAL")));
        EXPECT_FALSE(plan.contains(QLatin1String("SORT")));
    }
}

TEST_F(Historico, ManifestSearchesReadThroughAnIndex)
{
    struct Caso
    {
        int campo;
        const char *texto;
        const char *indice;
        bool semOrdenar; // the first screen comes without sorting the result
    };
    // Empty text on field 0 must come in descending document order with no sort. A ten-digit key
    // prefix also needs no sort, while the full key only needs the key index. Each date field
    // needs its own index.
    const Caso casos[] = {
        {0, "", "ORDER IX_MDFE_DOCUMENTO_DESC", true},
        {0, "123", "IX_MDFE_DOCUMENTO", false},
        {1, "2324031122", "IX_MDFE_CHAVE_ACESSO", true},
        {1, "23240311222333000181580010000000011000000010", "IX_MDFE_CHAVE_ACESSO", false},
        {2, "15/03/2024", "IX_MDFE_DH_LANCAMENTO", false},
        {3, "15/03/2024", "IX_MDFE_DH_EMISSAO", false},
        {4, "15/03/2024", "IX_MDFE_DH_ENCERRAMENTO", false},
        {5, "15/03/2024", "IX_MDFE_DH_CANCELAMENTO", false},
    };
    for (const Caso &caso : casos) {
        const TCriteriosPesquisa c
            = TfrmDlgPesquisaMDFe::Criterios(caso.campo, QLatin1String(caso.texto), mdfesvc::kEmpresa);
        // The query is built from the criteria as the search dialog builds it, so the plan is that
        // of the SQL it would run.
        TkxIBQuery query;
        query.FieldList = c.FieldList;
        query.TableName = c.TableName;
        query.Conditions = {c.Where};
        query.OrderBy = c.Ordem;
        const QString plan = plano(query.BuiltSQL());
        SCOPED_TRACE(std::to_string(caso.campo) + " \"" + caso.texto + "\": " + plan.toStdString());
        EXPECT_TRUE(plan.contains(QLatin1String(caso.indice)));
        EXPECT_FALSE(plan.contains(QLatin1String("NATURAL")));
        if (caso.semOrdenar) {
            EXPECT_FALSE(plan.contains(QLatin1String("SORT")));
        }
    }
}

TEST_F(Historico, EventLookUpsReadTheRowsOfOneManifest)
{
    constexpr int kManifestos = 300;
    // With 300 manifests, a scan would read at least 300 rows, far above the limit of 20 checked
    // below.
    historico(kManifestos);
    auto dm = modulo();
    const qint64 contagem = lidasPor([&] { dm->CountContingency(); });
    EXPECT_LT(contagem, 20) << "leaving contingency";

    const QString chave = QStringLiteral("23240311222333000181580010000000031000000030");
    // This manifest has no road modal row, so the driver inclusion stops at the modal look-up.
    inserirManifesto(chave, QStringLiteral("E"), false);
    const qint64 inclusao = lidasPor([&] {
        // The step must throw; a call that returns is a failure, and the message shows which
        // validation stopped it.
        try {
            TServicosMDFe().IncludeDriver({.chave = chave,
                                           .nome = kNomeCondutor,
                                           .cpf = kCpfCondutor,
                                           .fone = QString()});
            ADD_FAILURE() << "a manifest without road modal took a driver";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral(
                          "Modal rodoviário não localizado para o MDF-e, impossível continuar"));
        }
    });
    // Under 20 reads means the modal was looked up by key through an index, not by scanning the
    // 300 histories.
    EXPECT_LT(inclusao, 20) << "the driver inclusion's look-up of the modal by key";
}

} // namespace
