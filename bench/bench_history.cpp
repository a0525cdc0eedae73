// A carrier's history grows: what a clerk does every day, on a database of
// 1,000 manifests and on one of 50,000, measured in one run; the ratio of
// the two times is printed for every operation (goal: 2).
//
// Both databases are made from db/schema.sql and db/seed.sql with the
// registers of the manifest tests, then filled by bulk SQL with a history
// at a steady 30 manifests a day, so that the larger one covers more days
// (about a month against four and a half years), both ending on the same
// day: two companies (four manifests in five are the first one's), 1 to 30
// linked NF-e per manifest over one or two unloading municipalities, a
// transport unit with its seal on every third document, most manifests
// closed, some cancelled, a few issued or open, and a handful issued in
// contingency in the last hours; 300 vehicles and 300 drivers. The
// one-time database corrections run once, as at the first start of the
// program. Every operation goes through the program's own code: the
// manifest module, the search dialogs' criteria and query, the event
// services, the numbering, the database manager. After the times, the
// engine's own counts of the rows and pages each operation reads are
// printed for both sizes. One operation is the emission form's municipality
// picker of the state with the most municipalities (MG, 853): chosen, its
// list opened and a name's beginning typed; it does not depend on the
// history (bench_picker measures it against a bare combo).
//
// Building the larger database takes a minute or two. Run by hand:
//     build/bench/bench_history
// and pin it to one core on a shared machine (taskset -c 7 ...).

#include "bench/ProgramaNoBanco.h"
#include "bench/RatioReport.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/kxIBQuery.h"
#include "src/data/uDatabaseManager.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/search/fmDlgPesquisaVeiculos.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/uEmiManifestoPaginas.h"
#include "src/shell/uSeletorLista.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/services/ServicesDatabase.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kPequeno = 1000;
constexpr int kGrande = 50000;
constexpr int kLinhasDaTela = 20;
// A carrier's steady volume: manifests a day, of both companies.
constexpr int kPorDia = 30;
// The day both histories end on, and the manifests of its contingency
// episode.
const QString kUltimoDia = QStringLiteral("2024-06-28");
constexpr int kEmContingencia = 6;
const QString kSemModal = QStringLiteral("35240112345678000195580010999999991999999990");

// The history: one execute block (its ":variables" are its own). It grows
// as a carrier's does, by days at a steady volume (kPorDia manifests a day,
// from 06:00 on), and ends on the same day whatever its size: the larger one
// reaches further back. The last hours are a contingency episode still in
// progress (the authority down), whose few manifests wait in 'X'; those of
// earlier episodes were sent when the authority came back. The trips of the
// last two days are still open.
QString historico(int manifestos)
{
    return QStringLiteral(
               "execute block as "
               "declare i integer = 0; declare id integer; declare emp varchar(2); "
               "declare n integer; declare n1 integer = 0; declare n2 integer = 0; "
               "declare r integer; declare st char(1); declare dh timestamp; "
               "declare chave varchar(44); declare k integer; declare j integer; "
               "declare mun1 integer; declare mun2 integer; declare dv integer; "
               "declare ut integer; declare atras integer; declare dia date; "
               "begin "
               "while (i < %1) do begin "
               "  id = gen_id(mdfe_idgen, 1); "
               "  if (mod(i, 5) = 4) then begin emp = '2'; n2 = n2 + 1; n = n2; end "
               "  else begin emp = '1'; n1 = n1 + 1; n = n1; end "
               "  atras = %1 - 1 - i; "
               "  dia = dateadd(-(atras / %2) day to date '%3'); "
               "  dh = dateadd((360 + (%2 - 1 - mod(atras, %2)) * 840 / %2) minute to "
               "       cast(dia as timestamp)); "
               "  r = mod(i * 7919, 100); "
               "  st = case when atras < %4 then 'X' when r >= 93 then 'C' when r >= 92 then 'A' "
               "       when r >= 90 or atras < 2 * %2 then 'E' else 'F' end; "
               "  chave = '35' || lpad(mod(extract(year from dia), 100), 2, '0') || "
               "       lpad(extract(month from dia), 2, '0') || "
               "       iif(emp = '1', '12345678000195', '98765432000198') || "
               "       '58001' || lpad(n, 9, '0') || '1' || lpad(id, 8, '0') || '0'; "
               "  k = iif(i = %1 / 2, 20, 1 + mod(i * 31, 30)); "
               "  insert into mdfe (row_id, acodempresa, acodusuario, estacao_id, modelo, serie, "
               "    documento, dh_lancamento, dh_emissao, dh_inicio_viagem, tipo_emitente, "
               "    tipo_transportador, modalidade, uf_ini, uf_fim, status, chave_acesso, "
               "    num_lote, num_protocolo, dh_encerramento, num_protocolo_encer, "
               "    dh_cancelamento, num_protocolo_canc, justificativa_canc, qtde_nfe, "
               "    vr_total_carga, cod_unidade_medida, peso_bruto_total) "
               "  values (:id, :emp, 1, 1, '58', '001', lpad(:n, 9, '0'), :dh, "
               "    iif(:st = 'A', null, dateadd(10 minute to :dh)), :dh, 2, 0, 1, 'SP', 'RJ', "
               "    :st, iif(:st = 'A', null, :chave), iif(:st in ('A', 'X'), null, :id), "
               "    iif(:st in ('A', 'X'), null, '1352400000' || lpad(:id, 5, '0')), "
               "    iif(:st = 'F', dateadd(2 day to :dh), null), "
               "    iif(:st = 'F', '2352400000' || lpad(:id, 5, '0'), null), "
               "    iif(:st = 'C', dateadd(3 hour to :dh), null), "
               "    iif(:st = 'C', '3352400000' || lpad(:id, 5, '0'), null), "
               "    iif(:st = 'C', 'Carga devolvida pelo destinatario', null), :k, "
               "    :k * 1250.5, '01', :k * 310.25); "
               "  insert into mdfe_mun_carrega (row_id, mdfe_row_id, cod_municipio) "
               "    values (gen_id(mdfe_mun_carrega_idgen, 1), :id, '3550308'); "
               "  insert into mdfe_inf_percurso (row_id, mdfe_row_id, uf) "
               "    values (gen_id(mdfe_inf_percurso_idgen, 1), :id, 'MG'); "
               "  mun1 = gen_id(mdfe_mun_descarrega_idgen, 1); "
               "  insert into mdfe_mun_descarrega (row_id, mdfe_row_id, cod_municipio) "
               "    values (:mun1, :id, '3304557'); "
               "  mun2 = mun1; "
               "  if (k > 10) then begin "
               "    mun2 = gen_id(mdfe_mun_descarrega_idgen, 1); "
               "    insert into mdfe_mun_descarrega (row_id, mdfe_row_id, cod_municipio) "
               "      values (:mun2, :id, '3509502'); "
               "  end "
               "  j = 0; "
               "  while (j < k) do begin "
               "    dv = gen_id(mdfe_doc_vinculado_idgen, 1); "
               "    insert into mdfe_doc_vinculado (row_id, mdfe_mun_descarrega_row_id, "
               "      modelo_documento, chave_acesso, indicador_reentrega, valor_contabil, "
               "      npeso_bruto) values (:dv, iif(:j < 10, :mun1, :mun2), '55', "
               "      '352411222333000181550010' || lpad(:dv, 9, '0') || '1' || lpad(:dv, 10, '0'), "
               "      'F', 1250.5, 310.25); "
               "    if (mod(j, 3) = 0) then begin "
               "      ut = gen_id(mdfe_unidade_transp_idgen, 1); "
               "      insert into mdfe_unidade_transp (row_id, mdfe_doc_vinculado_row_id, tipo, "
               "        cod_identificacao, qtde_rateada) values (:ut, :dv, 1, 'ABC1D23', 1); "
               "      insert into mdfe_lacre_unidade_transp (row_id, mdfe_unidade_transp_row_id, "
               "        numero_lacre) values (gen_id(mdfe_lacre_unidade_transp_idgen, 1), :ut, "
               "        lpad(:ut, 8, '0')); "
               "    end "
               "    j = j + 1; "
               "  end "
               "  insert into mdfe_modal_rodoviario (row_id, mdfe_row_id, rntrc, veiculo_placa, "
               "    veiculo_renavam, veiculo_tara, veiculo_tipo_rodado, veiculo_tipo_carroceria, "
               "    veiculo_uf, veiculo_pertence_empresa, prop_veiculo_tipo_proprietario) "
               "    values (gen_id(mdfe_modal_rodoviario_idgen, 1), :id, '12345678', "
               "    'VEI' || lpad(mod(:i, 300), 4, '0'), '12345678901', 9000, '01', '02', 'SP', "
               "    'T', 2); "
               "  insert into mdfe_modal_rodo_condutor (row_id, mdfe_modal_rodo_row_id, nome, cpf, "
               "    inc_apos_enviado) values (gen_id(mdfe_modal_rodo_condutor_idgen, 1), "
               "    gen_id(mdfe_modal_rodoviario_idgen, 0), 'MOTORISTA ' || mod(:i, 300), "
               "    lpad(mod(:i, 300), 11, '0'), 'F'); "
               "  i = i + 1; "
               "end "
               "i = 0; "
               "while (i < 300) do begin "
               "  insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, renavam, tipo, "
               "    tipo_rodado, tipo_carroceria, tara, uf) values (:i + 1000, :i + 100, "
               "    iif(mod(:i, 6) = 5, '2', '1'), 'VEI' || lpad(:i, 4, '0'), "
               "    '12345678901', mod(:i, 2), '01', '02', 9000, 'SP'); "
               "  insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, nome, cpf) "
               "    values (:i + 1000, :i + 100, "
               "    iif(mod(:i, 6) = 5, '2', '1'), 'MOTORISTA ' || :i, lpad(:i, 11, '0')); "
               "  i = i + 1; "
               "end "
               "end")
        .arg(manifestos)
        .arg(kPorDia)
        .arg(kUltimoDia)
        .arg(kEmContingencia);
}

// One database and what the operations keep on it.
struct Base
{
    std::unique_ptr<testsupport::db::TestDatabase> db;
    std::unique_ptr<TConnection> connection;
    std::shared_ptr<TManifestoDocFiscal> dm;
    std::unique_ptr<platform::db::Transaction> leitura; // the search dialogs' own
    // The loading municipality's picker, as the emission form sets it up.
    std::unique_ptr<QWidget> pagina;
    TSeletorLista *cidades = nullptr;
    QString documento, serie, chave, diaEncerramento, diaCancelamento, diaLancamento;

    explicit Base(int manifestos)
    {
        db = testsupport::services::makeSeededDatabase();
        manifesto::semearCadastros([this](const QString &sql, const QVariantList &params) {
            try {
                db->execute(sql, params);
            } catch (const Exception &) {
                // A state or city the seed holds already.
            }
        });
        db->execute(historico(manifestos));
        db->execute(QStringLiteral(
                        "insert into mdfe (row_id, acodempresa, serie, documento, status, "
                        "chave_acesso, dh_lancamento) values (gen_id(mdfe_idgen, 1), '1', '001', "
                        "'999999999', 'E', ?, '2024-01-05 10:00')"),
                    {kSemModal});
        const QVariantList alvo = db->select(QStringLiteral(
            "select first 1 documento, serie, chave_acesso, cast(dh_encerramento as date), "
            "cast(dh_lancamento as date) from mdfe where acodempresa = '1' and qtde_nfe = 20 "
            "and status = 'F' order by row_id desc")).value(0);
        documento = alvo.value(0).toString();
        serie = alvo.value(1).toString();
        chave = alvo.value(2).toString();
        diaEncerramento = alvo.value(3).toDate().toString(QStringLiteral("dd/MM/yyyy"));
        diaLancamento = alvo.value(4).toDate().toString(QStringLiteral("dd/MM/yyyy"));
        diaCancelamento = db->scalar(QStringLiteral(
                                         "select first 1 cast(dh_cancelamento as date) from mdfe "
                                         "where status = 'C' and row_id > ? order by row_id"),
                                     {manifestos / 2})
                              .toDate()
                              .toString(QStringLiteral("dd/MM/yyyy"));

        if (documento.isEmpty() || diaCancelamento.isEmpty())
            throw Exception(QStringLiteral("the history lacks the manifests the operations use"));
        connection = std::make_unique<TConnection>();
        connection->SetDatabaseName(QStringLiteral("embedded:") + db->path());
        connection->Open();
    }

    // The process-wide objects on this database (the settings row and the
    // company are the same in both).
    void usar()
    {
        SetConnection(connection.get());
        if (!dm) {
            dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
            leitura = std::make_unique<platform::db::Transaction>(connection->GetDatabase());
            leitura->setParams({QStringLiteral("read_committed"),
                                QStringLiteral("rec_version"),
                                QStringLiteral("nowait"),
                                QStringLiteral("read")});
        }
    }
};

std::map<int, std::unique_ptr<Base>> g_bases;
std::shared_ptr<TConfig> g_config;
std::shared_ptr<TEmpresas> g_empresas;

Base &base(int manifestos)
{
    Base &b = *g_bases.at(manifestos);
    b.usar();
    return b;
}

// The first screen of a search, as the search dialogs read it.
void primeiraTela(Base &b, const TCriteriosPesquisa &c)
{
    TkxIBQuery query;
    query.setDatabase(b.connection->GetDatabase());
    query.setTransaction(b.leitura.get());
    query.setFetchOnDemand(true);
    query.FieldList = c.FieldList;
    query.TableName = c.TableName;
    if (!c.Where.isEmpty())
        query.Conditions = {c.Where};
    query.OrderBy = c.Ordem;
    query.BuildSQL();
    for (int i = 0; i < c.Params.Count(); ++i)
        query.paramByName(c.Params.NameAt(i)).setValue(c.Params.ValueAt(i));
    query.open();
    for (int i = 1; i < kLinhasDaTela && !query.eof(); ++i)
        query.next();
    benchmark::DoNotOptimize(query.recNo());
    query.close();
}

using Operacao = void (*)(Base &);

void medir(benchmark::State &state, Operacao operacao)
{
    Base &b = base(int(state.range(0)));
    for (auto _ : state)
        operacao(b);
}

void AbrirPorNumero(Base &b)
{
    if (!b.dm->FindByDocument(b.documento, b.serie))
        throw Exception(QStringLiteral("manifest not found"));
}

void RecarregarAposGravar(Base &b)
{
    b.dm->Refresh();
    b.dm->FindByDocument(b.documento, b.serie);
}

void PesquisaChave40(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(1, b.chave.left(40), mdfesvc::kEmpresa));
}

void PesquisaChave44(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(1, b.chave, mdfesvc::kEmpresa));
}

void PesquisaEncerramento(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(4, b.diaEncerramento, mdfesvc::kEmpresa));
}

void PesquisaCancelamento(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(5, b.diaCancelamento, mdfesvc::kEmpresa));
}

void PesquisaVazia(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(0, QString(), mdfesvc::kEmpresa));
}

void IncluirCondutorModalPorChave(Base &b)
{
    (void)b;
    try {
        TServicosMDFe().IncludeDriver({.chave = kSemModal,
                                       .nome = manifesto::kNomeCondutor,
                                       .cpf = manifesto::kCpfCondutor,
                                       .fone = QString()});
    } catch (const uAppCore::EValidationError &) {
        // "Modal rodoviário não localizado": the look-up is what is measured.
        return;
    }
    throw Exception(QStringLiteral("a manifest without road modal took a driver"));
}

void SairDaContingencia(Base &b)
{
    benchmark::DoNotOptimize(b.dm->CountContingency());
}

void PesquisaNumero(Base &b)
{
    primeiraTela(b,
                 TfrmDlgPesquisaMDFe::Criterios(
                     0, QString::number(b.documento.toInt()), mdfesvc::kEmpresa));
}

void PesquisaLancamento(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(2, b.diaLancamento, mdfesvc::kEmpresa));
}

void PesquisaEmissao(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaMDFe::Criterios(3, b.diaLancamento, mdfesvc::kEmpresa));
}

void PesquisaPlaca(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaVeiculos::Criterios(1, QStringLiteral("VEI01"), 3,
                                                       mdfesvc::kEmpresa));
}

void PesquisaCondutor(Base &b)
{
    primeiraTela(b, TfrmDlgPesquisaCondutorVeiculo::Criterios(1, QStringLiteral("MOTORISTA 1"),
                                                              mdfesvc::kEmpresa));
}

// The number a save draws for a new manifest: the same counter, in the
// module's transaction, as its insert takes it.
void ProximoNumero(Base &b)
{
    TSequencias sequencias(b.dm->qryDados->database(), b.dm->qryDados->transaction());
    benchmark::DoNotOptimize(sequencias.NextDocNumber(QStringLiteral("58"), 1, 1));
    b.dm->qryDados->transaction()->rollbackRetaining();
}

void ChaveEmOutroManifesto(Base &b)
{
    benchmark::DoNotOptimize(
        b.dm->KeyInOtherManifest(QStringLiteral("35240111222333000181550019999999991999999999")));
}

void ComporEGravar(Base &b)
{
    auto dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
    manifesto::comporManifesto(*dm, 424242);
    dm->Save();
    // The history stays as it was for the next iteration.
    b.connection->GetTransaction()->rollbackRetaining();
}

// The clerk chooses MG for the loading municipality, opens its list of 853
// names and types "UBER". The state chosen before has one municipality.
void MunicipiosDeMG(Base &b)
{
    if (!b.cidades) {
        b.pagina = std::make_unique<QWidget>();
        b.pagina->resize(800, 600);
        b.cidades = new TSeletorLista(b.pagina.get());
        b.cidades->setGeometry(10, 10, 250, 22);
        paginas::seletor(
            b.cidades,
            paginas::fonte(b.pagina.get(), "DSCidadesMunCarrega", b.dm->cdsCidadesMunCarrega),
            "CIDADE_DESCRICAO",
            "CIDADE_DESCRICAO;CIDADE_COD_IBGE");
        b.pagina->show();
    }
    b.dm->cdsRegioesMunCarrega->locate(QStringLiteral("AUF"), QStringLiteral("DF"));
    if (!b.dm->cdsRegioesMunCarrega->locate(QStringLiteral("AUF"), QStringLiteral("MG")))
        throw Exception(QStringLiteral("no state MG"));
    b.cidades->showPopup();
    QAbstractItemView *lista = b.cidades->view();
    // A new search, not the continuation of the last run's (the clerk does
    // not open the list again within the typing interval).
    lista->keyboardSearch(QString());
    for (const Qt::Key tecla : {Qt::Key_U, Qt::Key_B, Qt::Key_E, Qt::Key_R}) {
        QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier, QString(QChar(tecla)));
        QApplication::sendEvent(lista, &evento);
    }
    const QString achado = lista->currentIndex().data().toString();
    b.cidades->hidePopup();
    if (b.cidades->count() != 853 || !achado.startsWith(QStringLiteral("UBER")))
        throw Exception(QStringLiteral("MG's list: %1 names, typing found \"%2\"")
                            .arg(b.cidades->count())
                            .arg(achado));
}

void ComandosDaPartida(Base &b)
{
    TPDDatabaseManager manager(b.connection.get());
    manager.CheckDatabaseVersion(true);
    manager.ApplyCorrections();
}

// What the engine read for this connection so far: rows (through an index
// or not) and page fetches. Unlike a time, these hold on a loaded machine.
struct Leituras
{
    qint64 linhas = 0;
    qint64 paginas = 0;
};

Leituras leituras(Base &b)
{
    platform::db::Database &database = *b.connection->GetDatabase();
    platform::db::Transaction tr(&database);
    tr.start();
    platform::db::Statement st(database, &tr);
    st.setSql(QStringLiteral(
        "select r.mon$record_seq_reads + r.mon$record_idx_reads, i.mon$page_fetches "
        "from mon$attachments a join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
        "join mon$io_stats i on i.mon$stat_id = a.mon$stat_id "
        "where a.mon$attachment_id = current_connection"));
    st.execute();
    const Leituras lidas{st.value(0).toLongLong(), st.value(1).toLongLong()};
    st.close();
    tr.rollback();
    return lidas;
}

// What one run of the operation reads, after a first one that leaves the
// tables' metadata loaded; the reading of the counters themselves is
// taken off.
Leituras leiturasDe(Base &b, void (*operacao)(Base &))
{
    operacao(b);
    const Leituras a = leituras(b);
    const Leituras vazio = leituras(b);
    operacao(b);
    const Leituras d = leituras(b);
    const qint64 linhasDaLeitura = vazio.linhas - a.linhas;
    const qint64 paginasDaLeitura = vazio.paginas - a.paginas;
    return {d.linhas - vazio.linhas - linhasDaLeitura,
            d.paginas - vazio.paginas - paginasDaLeitura};
}

struct Registro
{
    const char *nome;
    const char *rotulo;
    Operacao operacao;
};

const Registro kOperacoes[] = {
    {"AbrirPorNumero", "open a manifest by number and series (20 NF-e)", AbrirPorNumero},
    {"RecarregarAposGravar", "reload after saving (refresh + find)", RecarregarAposGravar},
    {"PesquisaChave40", "manifest search by key (40 digits)", PesquisaChave40},
    {"PesquisaChave44", "manifest search by the full 44-digit key", PesquisaChave44},
    {"PesquisaEncerramento", "manifest search by closing day", PesquisaEncerramento},
    {"PesquisaCancelamento", "manifest search by cancellation day", PesquisaCancelamento},
    {"PesquisaVazia", "manifest search with an empty number (first screen)", PesquisaVazia},
    {"IncluirCondutor", "adding a driver: the modal by key", IncluirCondutorModalPorChave},
    {"SairDaContingencia", "leaving contingency: the count of 'X'", SairDaContingencia},
    {"PesquisaNumero", "manifest search by number", PesquisaNumero},
    {"PesquisaLancamento", "manifest search by posting day", PesquisaLancamento},
    {"PesquisaEmissao", "manifest search by emission day", PesquisaEmissao},
    {"PesquisaPlaca", "vehicle search by plate", PesquisaPlaca},
    {"PesquisaCondutor", "driver search by name", PesquisaCondutor},
    {"ProximoNumero", "next number (the draw of a save)", ProximoNumero},
    {"ChaveEmOutroManifesto", "linked key already in another manifest", ChaveEmOutroManifesto},
    {"ComporEGravar", "compose and save a manifest", ComporEGravar},
    {"ComandosDaPartida", "start-up statements (version, corrections)", ComandosDaPartida},
    {"MunicipiosDeMG", "municipality picker: MG's 853, open, type UBER", MunicipiosDeMG},
};

} // namespace

int main(int argc, char **argv)
{
    benchprograma::semJanelasNaTela();
    QApplication app(argc, argv);
    QTemporaryDir programa;
    benchprograma::instalarEm(programa);

    for (int manifestos : {kPequeno, kGrande})
        g_bases[manifestos] = std::make_unique<Base>(manifestos);
    SetConnection(g_bases.at(kPequeno)->connection.get());
    g_config = TBizObj::New<TConfig>(nullptr);
    g_config->Reload();
    SetConfig(g_config.get());
    g_empresas = TBizObj::New<TEmpresas>(nullptr);
    g_empresas->FindAll(QString());
    SetEmpresas(g_empresas.get());
    // The first start of the program on each database.
    for (auto &[manifestos, b] : g_bases) {
        b->usar();
        TPDDatabaseManager(b->connection.get()).ApplyCorrections();
        // The clerk's manifest is open, as after a save: a reload in any
        // order of the benchmarks has it to refresh.
        AbrirPorNumero(*b);
    }

    std::vector<benchratio::Ratio> razoes;
    for (const Registro &r : kOperacoes) {
        benchmark::RegisterBenchmark(r.nome, medir, r.operacao)
            ->ArgName("manifests")
            ->Arg(kPequeno)
            ->Arg(kGrande)
            ->Unit(benchmark::kMillisecond)
            ->Apply(benchratio::fixedIterations);
        razoes.push_back({std::string(r.rotulo) + " (50,000 / 1,000)",
                          std::string(r.nome) + "/manifests:" + std::to_string(kGrande),
                          std::string(r.nome) + "/manifests:" + std::to_string(kPequeno),
                          2.0});
    }
    const int rc = benchratio::run(argc, argv, razoes);
    // The engine's own counts of one run of each operation: what stays flat
    // here reads only what it returns.
    std::printf("\n%-60s %21s %21s\n", "rows read / page fetches, one run", "1,000", "50,000");
    for (const Registro &r : kOperacoes) {
        const Leituras p = leiturasDe(base(kPequeno), r.operacao);
        const Leituras g = leiturasDe(base(kGrande), r.operacao);
        std::printf("%-60s %10lld / %8lld %10lld / %8lld\n",
                    r.rotulo,
                    static_cast<long long>(p.linhas),
                    static_cast<long long>(p.paginas),
                    static_cast<long long>(g.linhas),
                    static_cast<long long>(g.paginas));
    }
    for (auto &[manifestos, b] : g_bases) {
        b->pagina.reset();
        b->dm.reset();
        b->leitura.reset();
    }
    SetEmpresas(nullptr);
    SetConfig(nullptr);
    SetConnection(nullptr);
    return rc;
}
