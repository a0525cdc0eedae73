// ctest-labels: db
// The three MDF-e events against the authority stand-in and a real embedded
// database: what each writes locally, what stops them, and what becomes of
// an event the authority accepted when the local step fails.

#include "lib/core/uAppCore.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/ComponentError.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConnection.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "src/fiscal/uServicosMDFe.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/mdfesvc/ServicosFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>

using mdfesvc::ConfiguracaoMDFe;
namespace svc = authority::service;

namespace {

// The tests build the expected names of kept reply files as this stamp, a dash, the key, a dash,
// the event protocol and "-evento-aceito.xml", so the stamp must match the one the service puts in
// front of those names.
const QString kStamp = QStringLiteral("20240305T140709000");
// The spaces on both sides let one test check two things: the request sent to the authority
// carries the justification trimmed, while the justificativa_canc column keeps it exactly as
// given, spaces included.
const QString kJustificativa = QStringLiteral("  Erro de digitação no manifesto  ");
// The default driver CPF, given as 11 bare digits. The local checks test types the same CPF with
// punctuation and expects it to count as this one.
const QString kCpf = QStringLiteral("12345678909");
const QString kFone = QStringLiteral("11988887777");

// The order of the values matters. int(evento) makes the keys distinct, as in 2100 + int(evento).
// It also indexes tipos[] in OutcomeUnknown, where 0 maps to 110114, 1 to 110112 and 2 to 110111.
// Reordering the values breaks both.
enum class Evento { Condutor, Encerramento, Cancelamento };

// Returns an empty array when the file cannot be opened. A missing reply file therefore fails a
// startsWith or contains check instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a reply that carries only a cStat and an xMotivo, with no key and no protocol. xMotivo is
// placed into the XML as given, so the messages passed in must not contain markup characters.
// RefusedByTheAuthority expects the raised message to equal xMotivo exactly.
QByteArray eventRefusal(int cStat, const QString &xMotivo)
{
    return QStringLiteral("<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                          "versao=\"3.00\"><infEvento><tpAmb>2</tpAmb><verAplic>V</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>%2</xMotivo></infEvento>"
                          "</retEventoMDFe>")
        .arg(cStat)
        .arg(xMotivo)
        .toUtf8();
}

// Adds the event runner and the database probes to the shared fixture. It also adds an undo list,
// so schema changes made by a test do not reach the tests that follow.
class ServicosMDFeTest : public mdfesvc::ServicosTest
{
protected:
    void TearDown() override
    {
        // Runs the undo statements in the order they were added. For the local failure this drops
        // the trigger before the exception it raises, which must happen in that order because the
        // trigger depends on the exception.
        for (const QString &statement : std::as_const(m_undo))
            db().execute(statement);
        m_undo.clear();
        // Removes the folder of accepted replies that is used when communication files are not
        // saved. A reply left there by one test would otherwise show up in another test's count of
        // kept replies.
        QDir(TServicosMDFe::PastaRetornosAceitos()).removeRecursively();
        mdfesvc::ServicosTest::TearDown();
    }

    // Runs one event on the key as the event dialogs do.
    void executar(Evento evento, const QString &chave, const QString &cpf = kCpf)
    {
        // Closing and cancellation need the manifest's authorization protocol, which is taken from
        // the authority's record of the key. A fixed protocol is used only when the authority has
        // no record of the key.
        const QString protocolo = server().manifest(chave) ? server().manifest(chave)->protocol
                                                           : QStringLiteral("935240000000000");
        // A fresh service object runs each event. Whatever one event leaves for the next, such as
        // pending marks, batch numbers or kept files, must therefore live in the database, on disk
        // or at the authority, and not in the object.
        TServicosMDFe servicos;
        switch (evento) {
        case Evento::Condutor:
            // Driver inclusions always use the same name and phone number, and only the CPF
            // varies. That is why the duplicate-driver messages and the driver rows can be
            // compared against fixed texts.
            servicos.IncludeDriver({.chave = chave,
                                    .nome = QStringLiteral("José da Silva"),
                                    .cpf = cpf,
                                    .fone = kFone});
            break;
        case Evento::Encerramento:
            // Every closing ends in the same state and municipality.
            // ClosingWritesExactlyItsThreeColumns expects the request to carry cUF 33 and this
            // municipality code for these inputs.
            servicos.CloseManifest({.chave = chave,
                                    .protocolo = protocolo,
                                    .uf = QStringLiteral("RJ"),
                                    .codigoMunicipio = QStringLiteral("3304557")});
            break;
        case Evento::Cancelamento:
            servicos.CancelManifest(
                {.chave = chave, .protocolo = protocolo, .justificativa = kJustificativa});
            break;
        }
    }

    // Counts only requests to the event reception service. A situation query that the service
    // makes before or after an event is not counted, so "nothing sent" can be checked while
    // queries are still allowed.
    int eventosEnviados() const
    {
        int count = 0;
        for (const authority::ReceivedRequest &r : server().requests())
            count += r.service == svc::RecepcaoEvento ? 1 : 0;
        return count;
    }

    // Reaches the drivers through the road modal row of the manifest with this row_id, so a
    // manifest without a road modal returns no rows. Tests read the columns by position: 0 name, 1
    // CPF, 2 phone, 3 event time, 4 protocol, 5 stored reply, 6 and 7 the linking row ids.
    QList<QVariantList> condutores(int rowId) const
    {
        return db().select(
            QStringLiteral("select c.nome, c.cpf, c.fone, c.dh_reg_evento, c.num_protocolo, "
                           "c.xml_aut, c.mdfe_modal_rodo_row_id, r.row_id from "
                           "mdfe_modal_rodo_condutor c inner join mdfe_modal_rodoviario r on "
                           "(r.row_id = c.mdfe_modal_rodo_row_id) where r.mdfe_row_id = ?"),
            {rowId});
    }

    // Makes the local step of the event fail inside the database, until the
    // end of the test.
    void falharGravacaoLocal(Evento evento)
    {
        // The exception's text, 'Falha local simulada', is what AcceptedButLocalStepFails looks
        // for in the message of the raised exception. Both object names are fixed, so this can run
        // only once per test.
        db().execute(QStringLiteral("create exception e_falha_local 'Falha local simulada'"));
        // A driver inclusion writes by inserting a driver row, while closing and cancellation
        // update the manifest row. The trigger goes on the table and action the event uses, so it
        // fires after the authority has already accepted the event.
        const QString tabela = evento == Evento::Condutor
                                   ? QStringLiteral("mdfe_modal_rodo_condutor")
                                   : QStringLiteral("mdfe");
        const QString momento
            = evento == Evento::Condutor ? QStringLiteral("insert") : QStringLiteral("update");
        db().execute(QStringLiteral("create trigger t_falha_local for %1 before %2 as begin "
                                    "exception e_falha_local; end")
                         .arg(tabela, momento));
        // The undo list keeps this order, trigger first and then exception, because TearDown runs
        // the list front to back.
        m_undo << QStringLiteral("drop trigger t_falha_local")
               << QStringLiteral("drop exception e_falha_local");
    }

    // The files of accepted replies in a folder.
    static QStringList aceitos(const QString &folder)
    {
        // Returns bare file names, not paths. Callers add the folder when they need to read a
        // file.
        return QDir(folder).entryList({QStringLiteral("*-evento-aceito.xml")}, QDir::Files);
    }

    // The columns of the row that differ from before, by name.
    static QStringList changedColumns(const QVariantMap &before, const QVariantMap &after)
    {
        // Only the keys of before are walked, so a column that appears only in after is not
        // reported. QVariantMap iterates in key order, so the result is alphabetical, and the
        // expected lists in the tests are written in that order.
        QStringList changed;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (after.value(it.key()) != it.value())
                changed << it.key();
        return changed;
    }

    // Statements that undo schema changes made during a test. They run in TearDown because those
    // changes outlast the test's own data.
    QStringList m_undo;
};

// ---- what each event writes ------------------------------------------------------------

TEST_F(ServicosMDFeTest, CancellationWritesExactlyItsFourColumns)
{
    // Each test authorizes its own key number, so records the authority keeps for one test never
    // meet another's.
    const QString chave = autorizar(2001);
    inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    // The batch counter before the event. A cancellation that succeeds is expected to draw exactly
    // one batch number.
    const int lote = loteAtual();

    executar(Evento::Cancelamento, chave);

    const QVariantMap depois = linha(chave);
    // Exactly four columns change. They are listed alphabetically because changedColumns follows
    // QVariantMap's key order.
    EXPECT_EQ(changedColumns(antes, depois),
              (QStringList{QStringLiteral("dh_cancelamento"),
                           QStringLiteral("justificativa_canc"),
                           QStringLiteral("num_protocolo_canc"),
                           QStringLiteral("status")}));
    EXPECT_EQ(depois.value(QStringLiteral("status")).toString(), QStringLiteral("C"));
    // eventProtocol is the protocol the authority gave to the latest event on the key, here the
    // cancellation.
    const QString protocolo = server().manifest(chave)->eventProtocol;
    EXPECT_EQ(depois.value(QStringLiteral("num_protocolo_canc")).toString(), protocolo);
    EXPECT_EQ(depois.value(QStringLiteral("justificativa_canc")).toString(), kJustificativa);
    EXPECT_TRUE(depois.value(QStringLiteral("dh_cancelamento")).toDateTime().isValid());
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Cancelled);
    EXPECT_EQ(loteAtual(), lote + 1);
    // The event carried the justification trimmed.
    EXPECT_TRUE(server().requests().last().message.contains(
        "<xJust>Erro de digitação no manifesto</xJust>"));

    // The reply is kept beside the other communication files.
    const QString nome = kStamp + QLatin1Char('-') + chave + QLatin1Char('-') + protocolo
                         + QStringLiteral("-evento-aceito.xml");
    EXPECT_EQ(aceitos(pastaXml()), QStringList{nome});
    EXPECT_TRUE(readFile(pastaXml() + QLatin1Char('/') + nome).startsWith("<retEventoMDFe"));
    EXPECT_TRUE(
        ui->messageTexts().contains(QStringLiteral("Evento registrado e vinculado a MDF-e")));
}

TEST_F(ServicosMDFeTest, ClosingWritesExactlyItsThreeColumns)
{
    const QString chave = autorizar(2002);
    inserirManifesto(chave);
    const QVariantMap antes = linha(chave);

    executar(Evento::Encerramento, chave);

    const QVariantMap depois = linha(chave);
    // A closing changes three columns, and leaves the justification and the cancellation columns
    // untouched.
    EXPECT_EQ(changedColumns(antes, depois),
              (QStringList{QStringLiteral("dh_encerramento"),
                           QStringLiteral("num_protocolo_encer"),
                           QStringLiteral("status")}));
    EXPECT_EQ(depois.value(QStringLiteral("status")).toString(), QStringLiteral("F"));
    EXPECT_EQ(depois.value(QStringLiteral("num_protocolo_encer")).toString(),
              server().manifest(chave)->eventProtocol);
    EXPECT_TRUE(depois.value(QStringLiteral("dh_encerramento")).toDateTime().isValid());
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Closed);
    // The request is expected to carry the state as its numeric code next to the municipality,
    // which shows the "RJ" given to CloseManifest was converted before sending.
    EXPECT_TRUE(server().requests().last().message.contains("<cUF>33</cUF><cMun>3304557</cMun>"));
}

TEST_F(ServicosMDFeTest, DriverInclusionAddsOneDriverRowAndLeavesTheManifestAlone)
{
    const QString chave = autorizar(2003);
    const int rowId = inserirManifesto(chave);
    const QVariantMap antes = linha(chave);

    executar(Evento::Condutor, chave);

    // A driver inclusion must not touch any column of the manifest row itself. All it writes is
    // the new driver row.
    EXPECT_EQ(linha(chave), antes);
    const QList<QVariantList> rows = condutores(rowId);
    ASSERT_EQ(rows.size(), 1);
    const QVariantList &c = rows.first();
    EXPECT_EQ(c[0].toString(), QStringLiteral("José da Silva"));
    EXPECT_EQ(c[1].toString(), kCpf);
    EXPECT_EQ(c[2].toString(), kFone);
    EXPECT_TRUE(c[3].toDateTime().isValid());
    const QString protocolo = server().manifest(chave)->eventProtocol;
    EXPECT_EQ(c[4].toString(), protocolo);
    // The whole reply, byte for byte, as kept in the file.
    const QByteArray guardado
        = readFile(pastaXml() + QLatin1Char('/') + kStamp + QLatin1Char('-') + chave
                   + QLatin1Char('-') + protocolo + QStringLiteral("-evento-aceito.xml"));
    EXPECT_TRUE(guardado.startsWith("<retEventoMDFe"));
    // The stored reply must be the kept file byte for byte, so anything that reformats the reply
    // before storing it fails here.
    EXPECT_EQ(c[5].toByteArray(), guardado);
    EXPECT_EQ(c[6], c[7]);
    // The authority's record lists the included driver's CPF, which confirms that the inclusion
    // reached it as one event.
    EXPECT_EQ(server().manifest(chave)->driverCpfs, QStringList{kCpf});
}

// Each driver is an event of its own: the authority holds an event by its
// type, key and sequence number, and refuses the same three again.
TEST_F(ServicosMDFeTest, EachDriverInclusionTakesTheNextSequenceNumber)
{
    const QString chave = autorizar(2004);
    const int rowId = inserirManifesto(chave);
    const QStringList cpfs{kCpf,
                           QStringLiteral("52998224725"),
                           QStringLiteral("11144477735"),
                           QStringLiteral("39053344705")};

    // The first two inclusions go through normally and take sequence numbers 1 and 2.
    executar(Evento::Condutor, chave, cpfs[0]);
    executar(Evento::Condutor, chave, cpfs[1]);
    // The third's reply is lost: the fourth settles it first and is numbered
    // after it.
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoEvento);
    EXPECT_THROW(executar(Evento::Condutor, chave, cpfs[2]), platform::fiscalcom::ComponentError);
    executar(Evento::Condutor, chave, cpfs[3]);

    const authority::ManifestRecord naSefaz = *server().manifest(chave);
    EXPECT_EQ(naSefaz.driverCpfs, cpfs);
    // Four events with sequences 1 to 4 are expected. For the third, the Id is "ID110114", then
    // the key, then "03", the sequence zero-padded to two digits.
    ASSERT_EQ(naSefaz.events.size(), 4);
    QStringList protocolos;
    for (int i = 0; i < naSefaz.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(naSefaz.events[i].sequence, i + 1);
        EXPECT_TRUE(
            naSefaz.events[i].request.contains(QStringLiteral("<infEvento Id=\"ID110114%1%2\">")
                                                   .arg(chave)
                                                   .arg(i + 1, 2, 10, QLatin1Char('0'))
                                                   .toUtf8()));
        protocolos << naSefaz.events[i].protocol;
    }
    // The manifest lists each driver once, with the protocol of its own event.
    const QList<QVariantList> rows
        = db().select(QStringLiteral("select c.cpf, c.num_protocolo from mdfe_modal_rodo_condutor "
                                     "c inner join mdfe_modal_rodoviario r on (r.row_id = "
                                     "c.mdfe_modal_rodo_row_id) where r.mdfe_row_id = ? order by "
                                     "c.num_protocolo"),
                      {rowId});
    QList<QVariantList> esperadas;
    for (int i = 0; i < cpfs.size(); ++i)
        esperadas << QVariantList{cpfs[i], protocolos[i]};
    EXPECT_EQ(rows, esperadas);
    // The mark left by the lost reply was settled by the fourth call and removed.
    EXPECT_TRUE(EventosPendentes(chave).isEmpty());
}

// Inclusions this database recorded count even when the situation does not
// list them; a row pasted from another manifest does not. Past 99 the Id
// has no room: refused before a batch or a mark.
TEST_F(ServicosMDFeTest, TheSequenceCountsTheInclusionsRecordedHere)
{
    // The reply an inclusion of the key left in xml_aut.
    auto retorno = [](const QString &chave, int sequencia, const QString &protocolo) {
        // A reply like the one an accepted inclusion leaves in xml_aut, with the key, the event
        // type 110114, the sequence number and the protocol. A row whose reply names a different
        // key stands for a row pasted from another manifest.
        return QStringLiteral("<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                              "versao=\"3.00\"><infEvento><tpAmb>2</tpAmb><verAplic>V</verAplic>"
                              "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado"
                              "</xMotivo><chMDFe>%1</chMDFe><tpEvento>110114</tpEvento>"
                              "<nSeqEvento>%2</nSeqEvento><nProt>%3</nProt></infEvento>"
                              "</retEventoMDFe>")
            .arg(chave)
            .arg(sequencia)
            .arg(protocolo)
            .toUtf8();
    };
    // One driver row written straight into the database. A sequencia of 0 stores an empty xml_aut,
    // and outroManifesto makes the stored reply name the other authorized key.
    struct Gravada
    {
        const char *cpf;
        int sequencia; // of its kept reply; 0: no reply kept
        bool outroManifesto = false;
    };
    const struct
    {
        const char *name;
        QList<Gravada> gravadas;
        // The sequence number the next inclusion must take, or 0 when the inclusion must be
        // refused before anything is sent.
        int esperada; // 0: refused
    } cases[] = {
        {"ItsReplySaysTheNumber", {{"52998224725", 5}}, 6},
        {"NoReplyKept", {{"52998224725", 0}, {"11144477735", 0}}, 3},
        {"PastedFromAnotherManifest", {{"52998224725", 7, true}}, 1},
        {"TheLastNumberLeft", {{"52998224725", 98}}, 99},
        {"TheLastNumberTaken", {{"52998224725", 99}}, 0},
    };
    // A second authorized key, different from every case's own key, named by the pasted rows'
    // replies.
    const QString outra = autorizar(2020);
    int numero = 2021;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chave = autorizar(numero++);
        const int rowId = inserirManifesto(chave);
        // Each stored row gets its own protocol number, counting up from here within the case.
        qint64 protocolo = 935240000000100;
        for (const Gravada &g : c.gravadas) {
            const QString nProt = QString::number(protocolo++);
            inserirCondutor(rowId,
                            QStringLiteral("Gravado"),
                            QLatin1String(g.cpf),
                            nProt,
                            g.sequencia
                                ? retorno(g.outroManifesto ? outra : chave, g.sequencia, nProt)
                                : QByteArray());
        }
        const int lote = loteAtual();
        // Clears the request log so eventosEnviados counts only what this case sends.
        server().clearRequests();
        if (c.esperada == 0) {
            try {
                executar(Evento::Condutor, chave);
                ADD_FAILURE() << "no exception";
            } catch (const uAppCore::EValidationError &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("A SEFAZ aceita até 99 inclusões de condutor por MDF-e, "
                                         "e este MDF-e já chegou a esse limite. Nada foi enviado "
                                         "à SEFAZ."));
            }
            // A refusal past 99 happens before any request, any batch number or any pending mark,
            // and it leaves the driver rows exactly as they were inserted.
            EXPECT_EQ(eventosEnviados(), 0);
            EXPECT_EQ(loteAtual(), lote);
            EXPECT_TRUE(EventosPendentes(chave).isEmpty());
            EXPECT_EQ(condutores(rowId).size(), c.gravadas.size());
            continue;
        }
        executar(Evento::Condutor, chave);
        // The stored rows were never sent, so the authority holds only this case's single event.
        // Its sequence shows which number the service chose.
        ASSERT_EQ(server().manifest(chave)->events.size(), 1);
        EXPECT_EQ(server().manifest(chave)->events.first().sequence, c.esperada);
        EXPECT_EQ(condutores(rowId).size(), c.gravadas.size() + 1);
    }
}

// ---- what stops them ----------------------------------------------------------------------

struct StopCase
{
    const char *name;
    Evento evento;
    QString message;
};

// googletest prints a parameter with this function, so a failure shows the case name instead of
// the struct's bytes.
void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

class CancelledAtTheAuthority : public ServicosMDFeTest,
                                public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(CancelledAtTheAuthority, BlocksTheEventBeforeABatchIsDrawn)
{
    // Adding int(evento) to the base gives each of the three instances its own key.
    const QString chave = autorizar(2100 + int(GetParam().evento));
    authority::ManifestRecord record = *server().manifest(chave);
    // Only the authority's record is marked cancelled. The local row stays as inserted, so what
    // stops the event has to come from asking the authority.
    record.status = authority::ManifestStatus::Cancelled;
    server().setManifest(chave, record);
    const int rowId = inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    const int lote = loteAtual();

    try {
        executar(GetParam().evento, chave);
        FAIL() << "no exception";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
    // The cancellation is found before a batch number is drawn and before any event is sent, and
    // nothing is written locally.
    EXPECT_EQ(loteAtual(), lote);
    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_EQ(linha(chave), antes);
    EXPECT_TRUE(condutores(rowId).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    CancelledAtTheAuthority,
    ::testing::Values(StopCase{"Driver",
                               Evento::Condutor,
                               QStringLiteral("MDF-e cancelada na SEFAZ, impossível continuar")},
                      StopCase{"Closing",
                               Evento::Encerramento,
                               QStringLiteral("MDF-e cancelada na SEFAZ, impossível continuar")},
                      StopCase{"Cancellation",
                               Evento::Cancelamento,
                               QStringLiteral("MDF-e cancelado na SEFAZ, impossível continuar")}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return info.param.name; });

class RefusedByTheAuthority : public ServicosMDFeTest,
                              public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(RefusedByTheAuthority, LeavesTheRowUnchangedButTheBatchUsed)
{
    const QString chave = autorizar(2200 + int(GetParam().evento));
    const int rowId = inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    const int lote = loteAtual();
    // The next event request gets a refusal with cStat 631 and the case's message as xMotivo.
    server().queueReply(svc::RecepcaoEvento, eventRefusal(631, GetParam().message));

    try {
        executar(GetParam().evento, chave);
        FAIL() << "no exception";
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
    EXPECT_EQ(linha(chave), antes);
    EXPECT_TRUE(condutores(rowId).isEmpty());
    // The batch number is used even though the event was refused, because the refusal arrives only
    // after sending. No reply is kept, and no mark is left to settle.
    EXPECT_EQ(loteAtual(), lote + 1);
    EXPECT_TRUE(aceitos(pastaXml()).isEmpty());
    // Refused: nothing left to settle.
    EXPECT_TRUE(EventosPendentes(chave).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    RefusedByTheAuthority,
    ::testing::Values(StopCase{"Driver", Evento::Condutor, QStringLiteral("Rejeição: Duplicidade")},
                      StopCase{"Closing", Evento::Encerramento, QStringLiteral("Rejeição: Outra")},
                      StopCase{"Cancellation",
                               Evento::Cancelamento,
                               QStringLiteral("Rejeição: Prazo de cancelamento superior")}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return info.param.name; });

TEST_F(ServicosMDFeTest, LocalChecksStopBeforeTheAuthorityIsAsked)
{
    const QString semModal = autorizar(2301);
    // This manifest is inserted with status "E" and the third argument false. The case
    // DriverWithoutRoadModal expects the road modal message for it.
    inserirManifesto(semModal, QStringLiteral("E"), false);
    const QString comModal = autorizar(2305);
    inserirManifesto(comModal);
    // A driver already on the manifest: in its own list, added by an
    // inclusion, or by one whose reply was lost and then settled.
    const QString listado = autorizar(2307);
    const int listadoRow = inserirManifesto(listado);
    // A driver written only into the local list, which the authority never heard of.
    inserirCondutor(listadoRow, QStringLiteral("Joana Pereira"), QStringLiteral("52998224725"));
    const QString incluido = autorizar(2308);
    const int incluidoRow = inserirManifesto(incluido);
    // Typed with its punctuation, stored and sent as its digits.
    executar(Evento::Condutor, incluido, QStringLiteral("123.456.789-09"));
    const QString resolvido = autorizar(2309);
    const int resolvidoRow = inserirManifesto(resolvido);
    // The inclusion on this key is registered but its reply is lost. Settling the mark then
    // records the driver locally, as the reply would have done.
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoEvento);
    EXPECT_THROW(executar(Evento::Condutor, resolvido), platform::fiscalcom::ComponentError);
    ASSERT_EQ(TServicosMDFe().ResolverEventosPendentes(resolvido).size(), 1);
    // A repeat of an already-included driver names the CPF with punctuation and tells the user
    // that nothing was sent.
    const QString jaConsta = QStringLiteral("O condutor José da Silva (CPF 123.456.789-09) já "
                                            "consta neste MDF-e. Nada foi enviado à SEFAZ.");
    const struct
    {
        const char *name;
        Evento evento;
        QString chave;
        QString message;
        QString cpf = kCpf;
    } cases[] = {
        {"DriverWithoutRoadModal",
         Evento::Condutor,
         semModal,
         QStringLiteral("Modal rodoviário não localizado para o MDF-e, impossível continuar")},
        {"DriverOfUnknownKey",
         Evento::Condutor,
         autorizar(2302),
         QStringLiteral("Modal rodoviário não localizado para o MDF-e, impossível continuar")},
        {"CancellationOfUnknownKey",
         Evento::Cancelamento,
         autorizar(2303),
         QStringLiteral("MDF-e não encontrado, impossível continuar")},
        {"ClosingOfUnknownKeyAnsweredNo",
         Evento::Encerramento,
         autorizar(2304),
         QStringLiteral("Operação cancelada pelo usuário")},
        {"DriverWithShortCpf",
         Evento::Condutor,
         comModal,
         QStringLiteral("CPF do condutor inválido: 123.456.789-0. Informe os 11 dígitos do CPF"),
         QStringLiteral("123.456.789-0")},
        {"DriverTheManifestLists",
         Evento::Condutor,
         listado,
         QStringLiteral("O condutor Joana Pereira (CPF 529.982.247-25) já consta neste MDF-e. "
                        "Nada foi enviado à SEFAZ."),
         QStringLiteral("529.982.247-25")},
        {"DriverAddedByAnInclusion", Evento::Condutor, incluido, jaConsta},
        {"DriverSettledAfterItsReplyWasLost", Evento::Condutor, resolvido, jaConsta},
    };
    // The counter is read after the setup above, which drew batches of its own. The check at the
    // end therefore covers only the cases.
    const int lote = loteAtual();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().clearRequests();
        try {
            executar(c.evento, c.chave, c.cpf);
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // No request of any kind goes out, not even a situation query.
        EXPECT_TRUE(server().requests().isEmpty());
    }
    EXPECT_EQ(loteAtual(), lote);
    // Each driver listed once, here and at the authority.
    for (const int rowId : {listadoRow, incluidoRow, resolvidoRow})
        EXPECT_EQ(condutores(rowId).size(), 1);
    // The locally listed driver never reached the authority, while the other two each reached it
    // once.
    EXPECT_TRUE(server().manifest(listado)->driverCpfs.isEmpty());
    EXPECT_EQ(server().manifest(incluido)->driverCpfs, QStringList{kCpf});
    EXPECT_EQ(server().manifest(resolvido)->driverCpfs, QStringList{kCpf});
    // Only the closing on an unknown key asks for confirmation. Its caption and text are pinned
    // here.
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(ui->confirmations()[0].caption, QStringLiteral("Encerrar MDF-e"));
    EXPECT_EQ(ui->confirmations()[0].text,
              QStringLiteral("O MDF-e referente a essa chave de acesso não foi localizado no banco "
                             "de dados local, deseja continuar mesmo assim?"));
}

TEST_F(ServicosMDFeTest, ClosingPlaceIsCheckedBeforeTheAuthorityIsAsked)
{
    const QString chave = autorizar(2306);
    inserirManifesto(chave);
    const QString protocolo = server().manifest(chave)->protocol;
    const struct
    {
        const char *name;
        QString uf;
        QString municipio;
        QString message;
    } cases[] = {
        {"unknown state",
         QStringLiteral("XX"),
         QStringLiteral("3304557"),
         QStringLiteral("UF de encerramento inválida: XX. Informe a sigla da UF")},
        {"blank state",
         QString(),
         QStringLiteral("3304557"),
         QStringLiteral("UF de encerramento inválida: . Informe a sigla da UF")},
        {"short municipality",
         QStringLiteral("RJ"),
         QStringLiteral("330455"),
         QStringLiteral("Código do município de encerramento inválido: 330455. Informe os 7 "
                        "dígitos do código do IBGE")},
        {"municipality with a blank",
         QStringLiteral("RJ"),
         QStringLiteral(" 330455"),
         QStringLiteral("Código do município de encerramento inválido:  330455. Informe os 7 "
                        "dígitos do código do IBGE")},
    };
    const int lote = loteAtual();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().clearRequests();
        try {
            // The service is called directly here, because executar always passes a valid state
            // and municipality.
            TServicosMDFe().CloseManifest({.chave = chave,
                                           .protocolo = protocolo,
                                           .uf = c.uf,
                                           .codigoMunicipio = c.municipio});
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_TRUE(server().requests().isEmpty());
    }
    EXPECT_EQ(loteAtual(), lote);
    // None of the invalid closings reached the authority, so the manifest is still authorized
    // there.
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Authorised);
}

// ---- accepted events are never lost ----------------------------------------------------

struct LostCase
{
    const char *name;
    Evento evento;
    // Whether communication files are saved. This decides which folder the accepted reply is kept
    // in.
    bool gravar;
};

void PrintTo(const LostCase &c, std::ostream *os)
{
    *os << c.name;
}

class AcceptedButLocalStepFails : public ServicosMDFeTest,
                                  public ::testing::WithParamInterface<LostCase>
{
};

TEST_P(AcceptedButLocalStepFails, KeepsTheReplyAndNamesTheProtocol)
{
    // Configures whether communication files are saved, per case, before the event runs.
    configurar(ConfiguracaoMDFe().Gravar(GetParam().gravar));
    // The key is the base plus 10 times the event plus 1 when saving. For example, a closing
    // without saving uses 2410 and a cancellation with saving uses 2421, so the six cases never
    // share a key.
    const QString chave = autorizar(2400 + 10 * int(GetParam().evento) + int(GetParam().gravar));
    const int rowId = inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    // The trigger makes the local write fail inside the database after the authority has accepted
    // the event.
    falharGravacaoLocal(GetParam().evento);

    try {
        executar(GetParam().evento, chave);
        FAIL() << "no exception";
    } catch (const EMDFeEventoRegistrado &e) {
        const QString protocolo = server().manifest(chave)->eventProtocol;
        ASSERT_FALSE(protocolo.isEmpty());
        EXPECT_EQ(e.Protocolo(), protocolo);
        EXPECT_TRUE(e.message().contains(QStringLiteral("registrado na SEFAZ com o protocolo ")
                                         + protocolo));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Falha local simulada")));
        const QString pasta
            = GetParam().gravar ? pastaXml() : TServicosMDFe::PastaRetornosAceitos();
        EXPECT_EQ(QFileInfo(e.ArquivoRetorno()).absolutePath(),
                  QFileInfo(pasta).absoluteFilePath());
        EXPECT_TRUE(e.message().contains(e.ArquivoRetorno()));
        const QByteArray guardado = readFile(e.ArquivoRetorno());
        EXPECT_TRUE(guardado.startsWith("<retEventoMDFe"));
        EXPECT_TRUE(guardado.contains("<nProt>" + protocolo.toUtf8() + "</nProt>"));
    }
    // The failed local write leaves the manifest row and the driver list exactly as they were.
    EXPECT_EQ(linha(chave), antes);
    EXPECT_TRUE(condutores(rowId).isEmpty());
    if (!GetParam().gravar) {
        // Beside the database, since no communication files are kept.
        EXPECT_EQ(QFileInfo(TServicosMDFe::PastaRetornosAceitos()).absolutePath(),
                  QFileInfo(db().path()).absolutePath());
        EXPECT_TRUE(aceitos(pastaXml()).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    AcceptedButLocalStepFails,
    ::testing::Values(LostCase{"DriverSavingFiles", Evento::Condutor, true},
                      LostCase{"DriverNotSavingFiles", Evento::Condutor, false},
                      LostCase{"ClosingSavingFiles", Evento::Encerramento, true},
                      LostCase{"ClosingNotSavingFiles", Evento::Encerramento, false},
                      LostCase{"CancellationSavingFiles", Evento::Cancelamento, true},
                      LostCase{"CancellationNotSavingFiles", Evento::Cancelamento, false}),
    [](const ::testing::TestParamInfo<LostCase> &info) { return info.param.name; });

TEST_F(ServicosMDFeTest, ReplyGoesToTheUsersFolderWhenTheOthersCannotBeWritten)
{
    // Communication files not saved, and a plain file where the folder of
    // accepted replies should be: the user's own folder takes the reply.
    configurar(ConfiguracaoMDFe().Gravar(false));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // qgetenv returns a null array when the variable is unset, so the restore below can tell an
    // unset variable from an empty one.
    const QByteArray xdgAntes = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // A plain file is created at the path of the folder of accepted replies. The folder then
    // cannot be created there, and the service has to fall back to the user's data folder.
    const QString bloqueio = TServicosMDFe::PastaRetornosAceitos();
    QDir(bloqueio).removeRecursively();
    {
        QFile arquivo(bloqueio);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    }
    const QString chave = autorizar(2701);
    inserirManifesto(chave);
    falharGravacaoLocal(Evento::Cancelamento);

    QString guardado;
    try {
        executar(Evento::Cancelamento, chave);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeEventoRegistrado &e) {
        guardado = e.ArquivoRetorno();
        EXPECT_TRUE(e.message().contains(guardado));
    }
    // The blocking file is removed and the environment restored before the checks. Later tests can
    // then create the folder normally.
    QFile::remove(bloqueio);
    if (xdgAntes.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdgAntes);

    // The fallback lands under the redirected XDG_DATA_HOME, in mdfe/retornos-aceitos-mdfe.
    EXPECT_EQ(QFileInfo(guardado).absolutePath(),
              home.path() + QStringLiteral("/mdfe/retornos-aceitos-mdfe"));
    EXPECT_TRUE(readFile(guardado).contains(
        "<nProt>" + server().manifest(chave)->eventProtocol.toUtf8() + "</nProt>"));
}

TEST_F(ServicosMDFeTest, ClosingAManifestOnlyTheAuthorityKnowsEndsWithANotice)
{
    configurar(ConfiguracaoMDFe().Gravar(false));
    const QString chave = autorizar(2501);
    // The user confirms closing a key that has no local row, so the closing is sent.
    ui->queueConfirmation(true);

    executar(Evento::Encerramento, chave);

    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Closed);
    // Nothing is written locally because there is no row. The notice names the protocol and the
    // kept file, and says the manifest is not in the local database.
    EXPECT_TRUE(linha(chave).isEmpty());
    const QString protocolo = server().manifest(chave)->eventProtocol;
    const QStringList guardados = aceitos(TServicosMDFe::PastaRetornosAceitos());
    ASSERT_EQ(guardados.size(), 1);
    const QString aviso = ui->messageTexts().last();
    EXPECT_TRUE(aviso.contains(QStringLiteral("protocolo ") + protocolo)) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("não consta no banco de dados local")));
    EXPECT_TRUE(aviso.contains(guardados.first()));
}

// ---- events the authority holds but we never heard of -------------------------------

struct RetryCase
{
    const char *name;
    Evento evento;
    authority::Failure failure;
    // True when the first reply arrives but is rejected as not belonging to this event. False when
    // the transport itself fails.
    bool invalida; // the reply is refused as not ours (else the transport fails)
};

void PrintTo(const RetryCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegisteredButReplyLost : public ServicosMDFeTest,
                               public ::testing::WithParamInterface<RetryCase>
{
};

TEST_P(RegisteredButReplyLost, NextTryRecordsTheAuthoritysRegistration)
{
    const RetryCase &c = GetParam();
    const bool cancelamento = c.evento == Evento::Cancelamento;
    // The key is derived from the event and the failure, so that each case uses its own manifest.
    const QString chave = autorizar(2800 + 10 * int(c.evento) + int(c.failure));
    inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    const int lote = loteAtual();
    server().queueFailure(c.failure, svc::RecepcaoEvento);

    try {
        executar(c.evento, chave);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeRespostaInvalida &) {
        EXPECT_TRUE(c.invalida);
    } catch (const platform::fiscalcom::ComponentError &) {
        EXPECT_FALSE(c.invalida);
    }
    // Nothing of a reply that is not ours is stored or kept.
    EXPECT_EQ(linha(chave), antes);
    EXPECT_TRUE(aceitos(pastaXml()).isEmpty());
    const authority::ManifestRecord naSefaz = *server().manifest(chave);
    // Whatever the reply was, the authority did register the event, which is the situation the
    // next try must discover.
    ASSERT_EQ(naSefaz.status,
              cancelamento ? authority::ManifestStatus::Cancelled
                           : authority::ManifestStatus::Closed);
    ASSERT_EQ(naSefaz.events.size(), 1);
    const authority::EventRecord &evento = naSefaz.events.first();

    // The next try finds the event at the authority and records it as the
    // event's own reply would have been, without a second event or batch.
    ui->clearRecord();
    server().clearRequests();
    executar(c.evento, chave);

    // The retry sends no event. It draws no batch either, since lote + 1 is the batch the first
    // try used.
    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_EQ(loteAtual(), lote + 1);
    const QVariantMap depois = linha(chave);
    const QString prefixo = cancelamento ? QStringLiteral("canc") : QStringLiteral("encer");
    const QString dh
        = cancelamento ? QStringLiteral("dh_cancelamento") : QStringLiteral("dh_encerramento");
    // The expected columns are in alphabetical order. For a cancellation, justificativa_canc goes
    // in at position 1, after dh_cancelamento, to keep that order.
    QStringList esperadas{dh, QStringLiteral("num_protocolo_") + prefixo, QStringLiteral("status")};
    if (cancelamento)
        esperadas.insert(1, QStringLiteral("justificativa_canc"));
    EXPECT_EQ(changedColumns(antes, depois), esperadas);
    EXPECT_EQ(depois.value(QStringLiteral("status")).toString(),
              cancelamento ? QStringLiteral("C") : QStringLiteral("F"));
    EXPECT_EQ(depois.value(QStringLiteral("num_protocolo_") + prefixo).toString(), evento.protocol);
    // The stored time must match the authority's registration time up to the seconds.
    EXPECT_EQ(depois.value(dh).toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
              evento.registeredAt.left(19));
    if (cancelamento) {
        // The justification is the one given to the retry, stored untrimmed like any cancellation.
        EXPECT_EQ(depois.value(QStringLiteral("justificativa_canc")).toString(), kJustificativa);
    }

    const QString aviso = ui->messageTexts().last();
    EXPECT_TRUE(aviso.startsWith(
        QStringLiteral("O %1 do MDF-e já estava registrado na SEFAZ com o protocolo %2.")
            .arg(cancelamento ? QStringLiteral("cancelamento") : QStringLiteral("encerramento"),
                 evento.protocol)))
        << aviso.toStdString();
    // The registration as the authority returned it is kept like any reply.
    const QStringList guardados = aceitos(pastaXml());
    ASSERT_EQ(guardados.size(), 1);
    EXPECT_TRUE(aviso.contains(guardados.first()));
    const QByteArray guardado = readFile(pastaXml() + QLatin1Char('/') + guardados.first());
    // What is kept is the registration as the situation query returned it, a procEventoMDFe, not
    // an event reply.
    EXPECT_TRUE(guardado.startsWith("<procEventoMDFe"));
    EXPECT_TRUE(guardado.contains("<nProt>" + evento.protocol.toUtf8() + "</nProt>"));

    // Recorded once: a third try meets the row as it now is.
    server().clearRequests();
    // The row now shows the event done, so a third try is stopped and leaves the row as it is.
    EXPECT_THROW(executar(c.evento, chave), Exception);
    EXPECT_EQ(linha(chave), depois);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         RegisteredButReplyLost,
                         ::testing::Values(RetryCase{"CancellationDropped",
                                                     Evento::Cancelamento,
                                                     authority::Failure::DropAfterProcessing,
                                                     false},
                                           RetryCase{"CancellationForAnotherKey",
                                                     Evento::Cancelamento,
                                                     authority::Failure::ReplyForAnotherKey,
                                                     true},
                                           RetryCase{"CancellationAsAnotherEvent",
                                                     Evento::Cancelamento,
                                                     authority::Failure::ReplyForAnotherEventType,
                                                     true},
                                           RetryCase{"CancellationWithoutCStat",
                                                     Evento::Cancelamento,
                                                     authority::Failure::ReplyWithoutCStat,
                                                     true},
                                           RetryCase{"ClosingDropped",
                                                     Evento::Encerramento,
                                                     authority::Failure::DropAfterProcessing,
                                                     false},
                                           RetryCase{"ClosingForAnotherKey",
                                                     Evento::Encerramento,
                                                     authority::Failure::ReplyForAnotherKey,
                                                     true},
                                           RetryCase{"ClosingAsAnotherEvent",
                                                     Evento::Encerramento,
                                                     authority::Failure::ReplyForAnotherEventType,
                                                     true},
                                           RetryCase{"ClosingWithoutCStat",
                                                     Evento::Encerramento,
                                                     authority::Failure::ReplyWithoutCStat,
                                                     true}),
                         [](const ::testing::TestParamInfo<RetryCase> &info) {
                             return info.param.name;
                         });

// ---- events whose outcome is unknown ------------------------------------------------

struct UnknownCase
{
    const char *name;
    Evento evento;
    authority::Failure failure;
    // When this is true the authority holds the event after the cut, and settling it must record
    // the event locally. When false, settling frees the user to ask again.
    bool registrado; // whether the authority registered the event before the cut
};

void PrintTo(const UnknownCase &c, std::ostream *os)
{
    *os << c.name;
}

class OutcomeUnknown : public ServicosMDFeTest, public ::testing::WithParamInterface<UnknownCase>
{
};

// The reply never arrives, whether or not the authority registered the
// event: the event stays marked in the database, the situation query
// settles it without a second event, and one the authority never registered
// can be asked again.
TEST_P(OutcomeUnknown, IsMarkedAndSettledByTheSituationWithoutASecondEvent)
{
    const UnknownCase &c = GetParam();
    // The key is derived from the event and the failure, like the keys of the other parameterized
    // tests.
    const QString chave = autorizar(3000 + 10 * int(c.evento) + int(c.failure));
    const int rowId = inserirManifesto(chave);
    const QVariantMap antes = linha(chave);
    server().queueFailure(c.failure, svc::RecepcaoEvento);

    // The box says the event may be registered and will be checked; no
    // address, no HTTP code, and no contingency, which is for sends.
    try {
        executar(c.evento, chave);
        ADD_FAILURE() << "no exception";
    } catch (const platform::fiscalcom::ComponentError &e) {
        // The message says the event may be registered and will be checked before any other event.
        // It begins with the error's fact() and gives no address, HTTP code, contingency advice or
        // claim that the event was not registered.
        EXPECT_TRUE(e.message().contains(QStringLiteral(
            "O evento pode já ter sido registrado na SEFAZ: antes de qualquer outro evento deste "
            "MDF-e, o programa consultará a situação dele na SEFAZ.")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(e.fact())) << e.message().toStdString();
        for (const char *fora : {"contingência", "https:", "HTTP", "não foi registrado"})
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(fora)))
                << e.message().toStdString();
    }

    EXPECT_EQ(linha(chave), antes);
    EXPECT_TRUE(condutores(rowId).isEmpty());
    const QList<TEventoPendente> marcados = EventosPendentes(chave);
    ASSERT_EQ(marcados.size(), 1);
    // The event type codes, indexed by the Evento order: driver, closing, cancellation.
    const QString tipos[]
        = {QStringLiteral("110114"), QStringLiteral("110112"), QStringLiteral("110111")};
    EXPECT_EQ(marcados.first().tpEvento, tipos[int(c.evento)]);
    ASSERT_EQ(server().manifest(chave)->events.size(), c.registrado ? 1 : 0);

    ui->clearRecord();
    server().clearRequests();
    // Settling asks only for the situation. It sends no event and always clears the mark.
    const QList<TEventoResolvido> resolvidos = TServicosMDFe().ResolverEventosPendentes(chave);

    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_TRUE(EventosPendentes(chave).isEmpty());
    ASSERT_EQ(resolvidos.size(), 1);
    EXPECT_EQ(resolvidos.first().registrado, c.registrado);
    const QString mensagem = resolvidos.first().mensagem;
    if (c.registrado) {
        const authority::EventRecord &evento = server().manifest(chave)->events.first();
        EXPECT_EQ(resolvidos.first().protocolo, evento.protocol);
        EXPECT_TRUE(mensagem.contains(evento.protocol)) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QStringLiteral("O banco de dados local foi atualizado.")));
        EXPECT_EQ(aceitos(pastaXml()).size(), 1);
    } else {
        // An event that never reached the authority leaves the row untouched and keeps no reply,
        // and the user may send it again.
        EXPECT_EQ(linha(chave), antes);
        EXPECT_TRUE(mensagem.contains(QStringLiteral("não foi registrad")))
            << mensagem.toStdString();
        EXPECT_TRUE(aceitos(pastaXml()).isEmpty());
        // Free to be asked again, and this time it goes through.
        executar(c.evento, chave);
        EXPECT_EQ(eventosEnviados(), 1);
    }

    // Either way the authority holds it once, and so does the database.
    ASSERT_EQ(server().manifest(chave)->events.size(), 1);
    const QString protocolo = server().manifest(chave)->events.first().protocol;
    switch (c.evento) {
    case Evento::Cancelamento:
        EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("C"));
        EXPECT_EQ(coluna(chave, QStringLiteral("num_protocolo_canc")).toString(), protocolo);
        EXPECT_EQ(coluna(chave, QStringLiteral("justificativa_canc")).toString(), kJustificativa);
        break;
    case Evento::Encerramento:
        EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("F"));
        EXPECT_EQ(coluna(chave, QStringLiteral("num_protocolo_encer")).toString(), protocolo);
        break;
    case Evento::Condutor: {
        const QList<QVariantList> rows = condutores(rowId);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first()[0].toString(), QStringLiteral("José da Silva"));
        EXPECT_EQ(rows.first()[1].toString(), kCpf);
        EXPECT_EQ(rows.first()[2].toString(), kFone);
        EXPECT_EQ(rows.first()[4].toString(), protocolo);
        EXPECT_EQ(server().manifest(chave)->driverCpfs, QStringList{kCpf});
        break;
    }
    }
    EXPECT_TRUE(EventosPendentes(chave).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    OutcomeUnknown,
    ::testing::Values(UnknownCase{"CancellationRegisteredReplyDropped",
                                  Evento::Cancelamento,
                                  authority::Failure::DropAfterProcessing,
                                  true},
                      UnknownCase{"CancellationNeverReached",
                                  Evento::Cancelamento,
                                  authority::Failure::DropBeforeProcessing,
                                  false},
                      UnknownCase{"ClosingRegisteredReplyDropped",
                                  Evento::Encerramento,
                                  authority::Failure::DropAfterProcessing,
                                  true},
                      UnknownCase{"ClosingNeverReached",
                                  Evento::Encerramento,
                                  authority::Failure::DropBeforeProcessing,
                                  false},
                      UnknownCase{"DriverRegisteredReplyDropped",
                                  Evento::Condutor,
                                  authority::Failure::DropAfterProcessing,
                                  true},
                      UnknownCase{"DriverNeverReached",
                                  Evento::Condutor,
                                  authority::Failure::DropBeforeProcessing,
                                  false},
                      UnknownCase{"DriverRegisteredThenServiceUnavailable",
                                  Evento::Condutor,
                                  authority::Failure::UnavailableAfterProcessing,
                                  true},
                      UnknownCase{"CancellationServiceFailed",
                                  Evento::Cancelamento,
                                  authority::Failure::Http500,
                                  false}),
    [](const ::testing::TestParamInfo<UnknownCase> &info) { return info.param.name; });

// While the authority cannot say, nothing settles the mark and no event of
// the manifest goes out; once it answers, the next event request settles it
// first and sends nothing when it was the same event.
TEST_F(ServicosMDFeTest, AnUnsettledEventBlocksTheNextUntilTheSituationAnswers)
{
    const QString chave = autorizar(3101);
    inserirManifesto(chave);
    // The authority registers the cancellation but its reply is lost, which leaves a pending mark.
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoEvento);
    EXPECT_THROW(executar(Evento::Cancelamento, chave), platform::fiscalcom::ComponentError);
    const int lote = loteAtual();
    server().clearRequests();

    // Each attempt below queues its own failure of the situation query, so that every call meets a
    // failing service.
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    // While the situation cannot be read, settling throws EMDFeEventoPendente and keeps the mark.
    EXPECT_THROW(TServicosMDFe().ResolverEventosPendentes(chave), EMDFeEventoPendente);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    try {
        executar(Evento::Cancelamento, chave);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeEventoPendente &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cancelamento pedido em ")))
            << e.message().toStdString();
        // Why, as the clerk reads it: the service named by its host.
        EXPECT_TRUE(e.message().contains(QStringLiteral(
            "O serviço da SEFAZ (127.0.0.1) está com falha ou sobrecarregado e não atendeu o "
            "pedido.\r\nNenhum evento deste MDF-e é enviado")))
            << e.message().toStdString();
        for (const char *fora : {"contingência", "https:", "HTTP"})
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(fora)))
                << e.message().toStdString();
    }
    // Neither is a closing or a driver sent blind meanwhile.
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    EXPECT_THROW(executar(Evento::Encerramento, chave), EMDFeEventoPendente);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    EXPECT_THROW(executar(Evento::Condutor, chave), EMDFeEventoPendente);
    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_EQ(loteAtual(), lote);
    EXPECT_EQ(EventosPendentes(chave).size(), 1);
    // The mark blocks every kind of event. No batch is drawn, and the row stays at status "E".
    EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("E"));

    ui->clearRecord();
    // No failure is queued, so the situation answers. The request settles the cancellation as
    // already registered, records it, and sends nothing.
    executar(Evento::Cancelamento, chave);

    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_EQ(loteAtual(), lote);
    EXPECT_TRUE(EventosPendentes(chave).isEmpty());
    EXPECT_EQ(coluna(chave, QStringLiteral("status")).toString(), QStringLiteral("C"));
    const QString protocolo = server().manifest(chave)->eventProtocol;
    EXPECT_EQ(coluna(chave, QStringLiteral("num_protocolo_canc")).toString(), protocolo);
    ASSERT_FALSE(ui->messageTexts().isEmpty());
    EXPECT_TRUE(ui->messageTexts().last().startsWith(
        QStringLiteral("O cancelamento do MDF-e já estava registrado na SEFAZ com o protocolo ")
        + protocolo))
        << ui->messageTexts().last().toStdString();
}

// A mark another station holds is an event still on its way: it is left to
// that station, and the authority is not asked.
// The situation query before an event fails: nothing was sent, and the box
// says so and what to do, without the address, the HTTP code or the
// contingency advice of sends.
TEST_F(ServicosMDFeTest, ASituationThatFailsBeforeTheEventSaysNothingWasSent)
{
    const QString chave = autorizar(3103);
    inserirManifesto(chave);
    TLocalConfig &local = GetLocalConfig();
    // The guard writes the URL setting back to empty on every exit, including the exit after the
    // connection-refused case.
    const auto restaurar
        = qScopeGuard([&] { local.WriteString(QStringLiteral("WebServices.UrlMDFe"), QString()); });
    const struct
    {
        const char *name;
        std::function<void()> preparar;
        QString mensagem;
    } casos[] = {
        {"ServiceFailing",
         [] { server().queueFailure(authority::Failure::Http500, svc::Consulta); },
         QStringLiteral("O serviço da SEFAZ (127.0.0.1) está com falha ou sobrecarregado e não "
                        "atendeu o pedido. Nada foi enviado à SEFAZ. Tente novamente em alguns "
                        "minutos.")},
        {"ConnectionRefused",
         [&] {
             // Nothing listens on port 9 of the local host, so the connection is refused before
             // any situation query is answered.
             local.WriteString(QStringLiteral("WebServices.UrlMDFe"),
                               QStringLiteral("https://127.0.0.1:9"));
         },
         QStringLiteral("O serviço da SEFAZ (127.0.0.1) recusou a conexão ou está fora do ar. "
                        "Nada foi enviado à SEFAZ. Verifique a conexão com a internet e tente "
                        "novamente em alguns minutos.")},
    };
    const int lote = loteAtual();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.name);
        c.preparar();
        try {
            executar(Evento::Condutor, chave);
            ADD_FAILURE() << "no exception";
        } catch (const platform::fiscalcom::ComponentError &e) {
            EXPECT_EQ(e.message().toStdString(), c.mensagem.toStdString());
        }
    }
    // A failed situation query before an event draws no batch, sends no event and leaves no mark.
    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_EQ(loteAtual(), lote);
    EXPECT_TRUE(EventosPendentes(chave).isEmpty());
}

TEST_F(ServicosMDFeTest, AnEventAnotherStationIsSendingIsLeftToIt)
{
    const QString chave = autorizar(3102);
    inserirManifesto(chave);
    TEventoPendente evento;
    evento.chave = chave;
    evento.tpEvento = QStringLiteral("110112");
    // A pending closing mark, as if this station had started sending a closing.
    const int marca = MarcarEventoPendente(evento);
    const std::unique_ptr<platform::db::Database> outra = db().connect();
    // A second connection deletes the mark inside a transaction it does not commit, holding the
    // mark's row. The test expects the service to treat the held row as a mark another station is
    // working on.
    platform::db::Transaction emEnvio(outra.get());
    emEnvio.setParams({QStringLiteral("read_committed"),
                       QStringLiteral("rec_version"),
                       QStringLiteral("nowait")});
    emEnvio.start();
    {
        platform::db::Statement st(*outra, &emEnvio);
        st.setSql(QStringLiteral("delete from mdfe_evento_pendente where row_id = :row_id"));
        st.param(QStringLiteral("row_id")).setValue(marca);
        st.execute();
    }
    server().clearRequests();

    try {
        // Settling reports the event as taken by another station and does not ask the authority.
        TServicosMDFe().ResolverEventosPendentes(chave);
        ADD_FAILURE() << "no exception";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("por outra estação")))
            << e.message().toStdString();
    }
    EXPECT_THROW(executar(Evento::Encerramento, chave), uAppCore::EValidationError);
    EXPECT_TRUE(server().requests().isEmpty());

    // Its reply came: the other station recorded the event with the mark.
    emEnvio.commit();
    EXPECT_TRUE(TServicosMDFe().ResolverEventosPendentes(chave).isEmpty());
}

TEST_F(ServicosMDFeTest, ClosingAlreadyRegisteredOfAManifestOnlyTheAuthorityKnows)
{
    const QString chave = autorizar(2901);
    inserirManifesto(chave);
    executar(Evento::Encerramento, chave);
    const QString protocolo = server().manifest(chave)->eventProtocol;
    // The local row and the saved files are removed, so the closing exists only at the authority.
    db().execute(QStringLiteral("delete from mdfe where chave_acesso = ?"), {chave});
    QDir(pastaXml()).removeRecursively();
    QDir().mkpath(pastaXml());
    ui->clearRecord();
    server().clearRequests();
    ui->queueConfirmation(true);

    // The retry, confirmed by the user, finds the closing already registered and sends nothing. It
    // keeps one reply in the emptied communication files folder.
    executar(Evento::Encerramento, chave);

    EXPECT_EQ(eventosEnviados(), 0);
    EXPECT_TRUE(linha(chave).isEmpty());
    const QString aviso = ui->messageTexts().last();
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("O encerramento do MDF-e já estava registrado na "
                                                "SEFAZ com o protocolo ")
                                 + protocolo))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("não consta no banco de dados local")));
    EXPECT_EQ(aceitos(pastaXml()).size(), 1);
}

// ---- the default transaction ------------------------------------------------------------

TEST_F(ServicosMDFeTest, DefaultTransactionIsCommittedOnSuccessAndRolledBackOnFailure)
{
    // Inserts a row through the application's own query objects, inside the default transaction,
    // without committing it.
    auto pendente = [](int id) {
        IConsultaPtr q = ConsultaFactory()->NewConsulta();
        q->GetSQL().SetText(QStringLiteral(
            "insert into setores (id, acodempresa, descricao) values (:id, '1', 'x')"));
        q->ParamByName(QStringLiteral("id")).setAsInteger(id);
        q->Execute();
    };
    auto existe = [&](int id) {
        return db().scalar(QStringLiteral("select count(*) from setores where id = ?"), {id})
                   .toInt()
               == 1;
    };

    pendente(901);
    const QString falha = autorizar(2601);
    // A cancellation of a key with no local row fails its check, and the default transaction is
    // rolled back with the pending insert.
    EXPECT_THROW(executar(Evento::Cancelamento, falha), uAppCore::EValidationError);
    EXPECT_FALSE(existe(901));

    pendente(902);
    const QString chave = autorizar(2602);
    inserirManifesto(chave);
    // A successful closing commits the default transaction, pending insert included, and a
    // transaction is open again afterwards.
    executar(Evento::Encerramento, chave);
    EXPECT_TRUE(existe(902));
    EXPECT_TRUE(Connection()->GetTransaction()->inTransaction());
}

} // namespace

namespace {

TEST_F(ServicosMDFeTest, TimesOfTheAuthorityAreStoredInTheStationsZone)
{
    // A station on UTC; the stand-in answers in the authority's zone, -03:00.
    mdfedoc::FixedFiscalClock utc(0);
    const QString chave = autorizar(2951);
    inserirManifesto(chave);

    executar(Evento::Encerramento, chave);

    const authority::EventRecord evento = server().manifest(chave)->events.last();
    ASSERT_TRUE(evento.registeredAt.endsWith(QStringLiteral("-03:00")));
    const QDateTime naSefaz = QDateTime::fromString(evento.registeredAt.left(19),
                                                    QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The authority's local time plus three hours is the same instant in UTC. For example,
    // 11:00:00-03:00 is stored as 14:00:00.
    EXPECT_EQ(linha(chave).value(QStringLiteral("dh_encerramento")).toDateTime(),
              naSefaz.addSecs(3 * 3600));
}

} // namespace
