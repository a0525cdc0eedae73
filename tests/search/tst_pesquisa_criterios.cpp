// What each search makes of its field, text and options, without a window:
// the exact WHERE text with its bound values and the ORDER BY text; the
// select lists that carry fixed texts; the last-search encoding.

#include "src/search/fmDlgPesquisa.h"
#include "src/search/fmDlgPesquisaCodDesc.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/search/fmDlgPesquisaNotaSaida.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "src/search/fmDlgPesquisaVeiculos.h"

#include "lib/core/Exception.h"
#include "lib/core/uAppCore.h"
#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using N = TfrmDlgPesquisaNotaSaida;

// Builds midnight of the given day, which is the form the date searches bind as bounds. For
// example, dia(2024, 2, 29) is the lower bound for the leap day and dia(2024, 3, 1) is its
// exclusive upper bound.
QDateTime dia(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// One row of the criteria table holds a name, a factory that runs one search's Criterios, and what
// that call must produce: the WHERE text, the bound values in bind order and the ORDER BY text.
struct CriteriaCase
{
    const char *name;
    // Kept as a callable, so Criterios runs inside each row's test body rather than while the
    // table of rows is being built.
    std::function<TCriteriosPesquisa()> build;
    QString where;
    // Listed in the order crit1, crit2, … are bound. Code searches expect ints such as 42, date
    // searches expect QDateTime bounds, and all other values are strings.
    QVariantList values;
    QString ordem;
};

// Prints only the row name, so gtest messages name the row instead of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &os, const CriteriaCase &c)
{
    return os << c.name;
}

// Empty fixture; TestWithParam only supplies GetParam for each row of the table below.
class SearchCriteria : public ::testing::TestWithParam<CriteriaCase>
{
};

// Runs once per row. It builds the criteria, then checks the WHERE text, that every parameter is
// named crit plus its 1-based position, the collected values, and the ORDER BY text.
TEST_P(SearchCriteria, GiveTheConditionItsValuesAndTheOrder)
{
    const CriteriaCase &c = GetParam();
    const TCriteriosPesquisa r = c.build();
    EXPECT_EQ(r.Where, c.where);
    QVariantList values;
    // Names and values are read by position. A condition appended out of order would fail both the
    // name check and the value list.
    for (int i = 0; i < r.Params.Count(); ++i) {
        EXPECT_EQ(r.Params.NameAt(i), QStringLiteral("crit%1").arg(i + 1));
        values.append(r.Params.ValueAt(i));
    }
    // A search that adds no condition yields an empty list here, matching rows such as
    // InsurerEmptyCode whose WHERE is empty.
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(r.Ordem, c.ordem);
}

// Company code passed as text to each company-scoped search. It comes back as the string "1" in
// crit1, ahead of every other condition.
const QString empresa = QStringLiteral("1");

INSTANTIATE_TEST_SUITE_P(
    Table,
    SearchCriteria,
    ::testing::Values(
        // Vehicles: the company, the kinds asked for, then the field.
        CriteriaCase{"VehiclePlatePrefixUpperCased",
                     [] { return TfrmDlgPesquisaVeiculos::Criterios(1, "abc", 3, empresa); },
                     "(o.acodempresa = :crit1) and (o.placa like :crit2)",
                     {"1", "ABC%"},
                     "o.placa"},
        CriteriaCase{"VehiclePlateWithWildcardAsTyped",
                     [] { return TfrmDlgPesquisaVeiculos::Criterios(1, "%bc%", -1, empresa); },
                     "(o.acodempresa = :crit1) and (o.placa like :crit2)",
                     {"1", "%BC%"},
                     "o.placa"},
        CriteriaCase{
            "VehicleTractionOnly",
            [] { return TfrmDlgPesquisaVeiculos::Criterios(2, "123", 1, empresa); },
            "(o.acodempresa = :crit1) and (o.tipo in (:crit2)) and (o.renavam like :crit3)",
            {"1", "0", "123%"},
            "o.renavam"},
        CriteriaCase{"VehicleTrailersOnly",
                     [] { return TfrmDlgPesquisaVeiculos::Criterios(1, "x", 2, empresa); },
                     "(o.acodempresa = :crit1) and (o.tipo in (:crit2)) and (o.placa like :crit3)",
                     {"1", "1", "X%"},
                     "o.placa"},
        CriteriaCase{"VehicleCodeBoundAsInteger",
                     [] { return TfrmDlgPesquisaVeiculos::Criterios(0, " 42 ", 3, empresa); },
                     "(o.acodempresa = :crit1) and (o.codigo = :crit2)",
                     {"1", 42},
                     "o.codigo"},
        CriteriaCase{"VehicleEmptyCodeAddsNothing",
                     [] { return TfrmDlgPesquisaVeiculos::Criterios(0, "", 3, empresa); },
                     "(o.acodempresa = :crit1)",
                     {"1"},
                     "o.codigo"},
        // Drivers.
        CriteriaCase{"DriverNameUpperCasedWithAccents",
                     [] { return TfrmDlgPesquisaCondutorVeiculo::Criterios(1, "joão", empresa); },
                     "(o.acodempresa = :crit1) and (o.nome like :crit2)",
                     {"1", "JOÃO%"},
                     "o.nome"},
        CriteriaCase{"DriverCpf",
                     [] { return TfrmDlgPesquisaCondutorVeiculo::Criterios(2, "123", empresa); },
                     "(o.acodempresa = :crit1) and (o.cpf like :crit2)",
                     {"1", "123%"},
                     "o.cpf"},
        CriteriaCase{"DriverCode",
                     [] { return TfrmDlgPesquisaCondutorVeiculo::Criterios(0, "7", empresa); },
                     "(o.acodempresa = :crit1) and (o.codigo = :crit2)",
                     {"1", 7},
                     "o.codigo"},
        // Insurers are shared by all companies.
        CriteriaCase{"InsurerName",
                     [] { return TfrmDlgPesquisaSeguradora::Criterios(1, "porto"); },
                     "(o.nome like :crit1)",
                     {"PORTO%"},
                     "o.nome"},
        CriteriaCase{"InsurerCnpj",
                     [] { return TfrmDlgPesquisaSeguradora::Criterios(2, "61.198"); },
                     "(o.cnpj like :crit1)",
                     {"61.198%"},
                     "o.cnpj"},
        CriteriaCase{"InsurerEmptyCode",
                     [] { return TfrmDlgPesquisaSeguradora::Criterios(0, ""); },
                     "",
                     {},
                     "o.codigo"},
        // Manifests.
        CriteriaCase{"ManifestNumberPaddedAndExact",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(0, "123", empresa); },
                     "(o.acodempresa = :crit1) and (o.documento = :crit2)",
                     {"1", "000000123"},
                     "o.documento desc"},
        CriteriaCase{"ManifestNumberWithWildcard",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(0, "%12", empresa); },
                     "(o.acodempresa = :crit1) and (o.documento like :crit2)",
                     {"1", "%12"},
                     "o.documento desc"},
        CriteriaCase{"ManifestEmptyNumber",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(0, "", empresa); },
                     "(o.acodempresa = :crit1)",
                     {"1"},
                     "o.documento desc"},
        // A key's beginning and a whole key are read through the key's index.
        CriteriaCase{"ManifestKeyPrefix",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(1, "2324", empresa); },
                     "(o.acodempresa = :crit1) and (o.chave_acesso starting with :crit2)",
                     {"1", "2324"},
                     "o.chave_acesso"},
        CriteriaCase{"ManifestWholeKey",
                     [] {
                         // The full key is padded with spaces on both sides. The expected value
                         // shows the padding is trimmed and that a whole key is matched with =
                         // rather than with starting with.
                         return TfrmDlgPesquisaMDFe::Criterios(
                             1, " 23240311222333000181580010000000011000000010 ", empresa);
                     },
                     "(o.acodempresa = :crit1) and (o.chave_acesso = :crit2)",
                     {"1", "23240311222333000181580010000000011000000010"},
                     "o.chave_acesso"},
        CriteriaCase{"ManifestKeyWithWildcard",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(1, "%0001", empresa); },
                     "(o.acodempresa = :crit1) and (o.chave_acesso like :crit2)",
                     {"1", "%0001"},
                     "o.chave_acesso"},
        CriteriaCase{"ManifestPostingDayWhole",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(2, "29/02/2024", empresa); },
                     "(o.acodempresa = :crit1) and (o.dh_lancamento >= :crit2) and "
                     "(o.dh_lancamento < :crit3)",
                     {"1", dia(2024, 2, 29), dia(2024, 3, 1)},
                     "o.dh_lancamento desc"},
        CriteriaCase{"ManifestEmissionDayAtYearEnd",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(3, "31/12/2023", empresa); },
                     "(o.acodempresa = :crit1) and (o.dh_emissao >= :crit2) and "
                     "(o.dh_emissao < :crit3)",
                     {"1", dia(2023, 12, 31), dia(2024, 1, 1)},
                     "o.dh_emissao desc"},
        CriteriaCase{"ManifestClosingDay",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(4, "01/03/2024", empresa); },
                     "(o.acodempresa = :crit1) and (o.dh_encerramento >= :crit2) and "
                     "(o.dh_encerramento < :crit3)",
                     {"1", dia(2024, 3, 1), dia(2024, 3, 2)},
                     "o.dh_encerramento desc"},
        CriteriaCase{"ManifestCancellationDay",
                     [] { return TfrmDlgPesquisaMDFe::Criterios(5, "15/01/2024", empresa); },
                     "(o.acodempresa = :crit1) and (o.dh_cancelamento >= :crit2) and "
                     "(o.dh_cancelamento < :crit3)",
                     {"1", dia(2024, 1, 15), dia(2024, 1, 16)},
                     "o.dh_cancelamento desc"},
        // Outgoing notes.
        CriteriaCase{"NotesRegularNFeWithoutPeriod",
                     [] { return N::Criterios(0, "", 16400, false, {}, {}); },
                     "(n.modelo in (:crit1)) and (n.astatus in (:crit2,:crit3)) and "
                     "(n.tipo = :crit4)",
                     {"55", "E", "T", "S"},
                     "n.dvenda desc"},
        CriteriaCase{"NotesPeriodAsWholeDays",
                     [] {
                         // Field 3 with the NFe and period options. The period becomes two bounds
                         // on n.dvenda, from 1 Jan midnight up to but excluding 1 Feb midnight, so
                         // all of 31 Jan is included. These bounds come before the model clause,
                         // and the key text gets % appended.
                         return N::Criterios(3,
                                             "2324",
                                             N::opNFe | N::opPeriodo,
                                             true,
                                             QDate(2024, 1, 1),
                                             QDate(2024, 1, 31));
                     },
                     "(n.dvenda >= :crit1) and (n.dvenda < :crit2) and (n.modelo in (:crit3)) and "
                     "(n.tipo = :crit4) and (n.chave_acesso like :crit5)",
                     {dia(2024, 1, 1), dia(2024, 2, 1), "55", "S", "2324%"},
                     "n.dvenda desc"},
        CriteriaCase{"NotesEveryModelStateAndType",
                     [] { return N::Criterios(2, "15", 0x3FFFF, false, {}, {}); },
                     "(n.modelo in (:crit1,:crit2,:crit3,:crit4,:crit5,:crit6,:crit7)) and "
                     "(n.astatus in (:crit8,:crit9,:crit10,:crit11)) and "
                     "(tn.atipo in (:crit12,:crit13,:crit14,:crit15,:crit16,:crit17,:crit18,"
                     ":crit19,:crit20)) and (n.tipo = :crit21) and (p.numero like :crit22)",
                     {"00", "01", "02", "37", "55", "59", "65", "E",  "T",  "C", "M",
                      "01", "02", "03", "04", "05", "06", "07", "08", "09", "S", "15%"},
                     "n.dvenda desc"},
        CriteriaCase{"NotesTransferBitsInTheirOrder",
                     [] { return N::Criterios(0, "", N::opTransfEntrada, false, {}, {}); },
                     "(tn.atipo in (:crit1)) and (n.tipo = :crit2)",
                     {"06", "S"},
                     "n.dvenda desc"},
        CriteriaCase{"NotesCustomerUpperCasedAsciiOnly",
                     [] { return N::Criterios(1, "joão", 0, false, {}, {}); },
                     "(n.tipo = :crit1) and (n.anomecliente like :crit2)",
                     {"S", "JOãO%"},
                     "n.dvenda desc"},
        CriteriaCase{"NotesNumberAsTyped",
                     [] { return N::Criterios(0, "12", 0, false, {}, {}); },
                     "(n.tipo = :crit1) and (n.documento like :crit2)",
                     {"S", "12%"},
                     "n.dvenda desc"},
        CriteriaCase{"NotesOtherFieldAddsNoText",
                     [] { return N::Criterios(7, "12", 0, false, {}, {}); },
                     "(n.tipo = :crit1)",
                     {"S"},
                     "n.dvenda desc"},
        // Code and description.
        CriteriaCase{"CodeDescriptionByCode",
                     [] {
                         // Field 0 binds "5" as the int 5 with =, and the ORDER BY becomes the
                         // code column. The "x" passed last is not used when a text is given.
                         return TfrmDlgPesquisaCodDesc::Criterios(
                             "codigo", "descricao", "setores", 0, "5", "x");
                     },
                     "(codigo = :crit1)",
                     {5},
                     "codigo"},
        CriteriaCase{"CodeDescriptionIgnoringCaseAndAccents",
                     [] {
                         // Field 1 compares the description cast to an ISO8859_1 varchar with
                         // PT_BR collation. Unlike the other searches, the text is bound as typed
                         // ("adm%") and is not upper-cased.
                         return TfrmDlgPesquisaCodDesc::Criterios(
                             "codigo", "descricao", "setores", 1, "adm", "x");
                     },
                     "((cast(descricao as varchar(100) character set ISO8859_1) collate PT_BR) "
                     "like :crit1)",
                     {"adm%"},
                     "descricao"},
        CriteriaCase{"CodeDescriptionEmptyTextKeepsOtherOrder",
                     [] {
                         // With empty text, field 4 adds no condition, no value and no error. The
                         // ORDER BY passed as the last argument is returned unchanged.
                         return TfrmDlgPesquisaCodDesc::Criterios(
                             "codigo", "descricao", "setores", 4, "", "anterior");
                     },
                     "",
                     {},
                     "anterior"}),
    [](const ::testing::TestParamInfo<CriteriaCase> &info) {
        // Row names become the test name suffixes, so each one must be unique and use only
        // letters, digits and underscores.
        return std::string(info.param.name);
    });

// Each search refuses a field number outside its list with EOperacaoInvalida and this exact
// message. The cases probe just past the last field (3, 3, 6) and below zero (-1).
TEST(SearchCriteria, AFieldOutsideTheListIsRefused)
{
    // Every entry uses empty text, so the refusal is shown not to depend on the text.
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"vehicles",
         [] {
             TfrmDlgPesquisaVeiculos::Criterios(3, "", 3, empresa);
         }},
        {"drivers",
         [] {
             TfrmDlgPesquisaCondutorVeiculo::Criterios(-1, "", empresa);
         }},
        {"insurers",
         [] {
             TfrmDlgPesquisaSeguradora::Criterios(3, "");
         }},
        {"manifests",
         [] {
             TfrmDlgPesquisaMDFe::Criterios(6, "", empresa);
         }},
    };
    for (const auto &[name, run] : cases) {
        SCOPED_TRACE(name);
        // If run returns normally, ADD_FAILURE records the missing throw and the loop goes on. An
        // exception of any other type escapes and fails the whole test.
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const uAppCore::EOperacaoInvalida &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Campo de Pesquisa não implementado"));
        }
    }
}

// A code must be plain digits that fit an int. A letter, a sign, a decimal point or a value past
// 2147483647 each raise EValidationError, in both the vehicle search and the code-and-description
// search.
TEST(SearchCriteria, ACodeSearchTakesDigitsOnly)
{
    for (const char *texto : {"12a", "-5", "1.0", "99999999999"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(TfrmDlgPesquisaVeiculos::Criterios(0, texto, 3, empresa),
                     uAppCore::EValidationError);
        EXPECT_THROW(TfrmDlgPesquisaCodDesc::Criterios("c", "d", "t", 0, texto, {}),
                     uAppCore::EValidationError);
    }
    // The largest int is accepted, so the limit is inclusive; "99999999999" above fails only by
    // overflowing it.
    EXPECT_EQ(CodigoDaPesquisa(QStringLiteral("2147483647")), 2147483647);
}

// Date fields parse dd/mm/yyyy text.
TEST(SearchCriteria, AManifestDateThatIsNoDateRaisesTheConversionError)
{
    // An impossible day such as 31 Feb is rejected rather than rolled over into March.
    EXPECT_THROW(TfrmDlgPesquisaMDFe::Criterios(3, "31/02/2024", empresa), EConvertError);
    // Empty text on a date field raises EConvertError, while empty text on the number field adds
    // no condition.
    EXPECT_THROW(TfrmDlgPesquisaMDFe::Criterios(2, "", empresa), EConvertError);
}

// The select lists embed fixed labels through CASE expressions. These checks pin the exact text,
// including doubled spaces and the trailing space, so any change to that SQL text fails here.
TEST(SearchCriteria, SelectListsCarryTheSystemTexts)
{
    const TCriteriosPesquisa veiculos = TfrmDlgPesquisaVeiculos::Criterios(1, "", 3, empresa);
    EXPECT_EQ(
        veiculos.FieldList,
        QStringLiteral(
            "o.codigo, o.placa, o.renavam, case tipo when 0 then 'Tração' else 'Reboque' end "
            "tipo_veiculo, o.tara, o.capacidade_kg, o.capacidade_m3, case o.tipo_rodado when '01' "
            "then 'Truck' when '02' then 'Toco' when '03' then 'Cavalo Mecânico' when '04' then "
            "'VAN' when '05' then 'Utilitário' when '06' then 'Outros' else 'Não Aplicável' end "
            "tipo_rodado, case tipo_carroceria when '00' then 'Não aplicável' when '01' then "
            "'Aberta' when '02' then 'Fechada/Baú' when '03' then 'Granelera' when '04' then "
            "'Porta Container' when '05' then 'Sider' else 'Não Aplicável' end tipo_carroceria, "
            "o.uf"));
    // The o alias in the table text is the one every vehicle condition and order uses.
    EXPECT_EQ(veiculos.TableName, QStringLiteral("mdfe_veiculos o"));

    const TCriteriosPesquisa mdfe = TfrmDlgPesquisaMDFe::Criterios(1, "", empresa);
    EXPECT_EQ(mdfe.FieldList,
              QStringLiteral(
                  "o.row_id, o.documento, o.chave_acesso, o.dh_emissao, o.dh_encerramento, "
                  "o.dh_cancelamento, o.dh_lancamento, o.vr_total_carga, o.serie, case "
                  "o.modalidade  when '1' then 'Rodoviário'  when '2' then 'Aéreo'  when '3' then "
                  "'Aquaviário'  when '4' then 'Ferroviário' end desc_modalidade, case o.status  "
                  "when 'A' then 'Aberto'  when 'E' then 'Emitido'  when 'X' then 'Emitido em "
                  "Contingência'  when 'F' then 'Encerrado'  when 'C' then 'Cancelado' end "
                  "desc_status "));
    // Manifest conditions and orders use the same o alias.
    EXPECT_EQ(mdfe.TableName, QStringLiteral("mdfe o"));

    // The note field list is built as lines that each end in CR LF, so splitting on CR LF leaves
    // an empty last element. The checks look at the first line, two label lines and the
    // next-to-last line.
    const QStringList notas = N::ListaDeCampos().split(QStringLiteral("\r\n"));
    EXPECT_EQ(notas.first(),
              QStringLiteral("n.id, n.tipo, n.documento, n.astatus, "
                             "n.valor_contabil, n.dvenda, n.dentsaid, n.serie, "));
    EXPECT_TRUE(notas.contains(QStringLiteral("  when '55' then 'NF Eletrônica'")));
    EXPECT_TRUE(notas.contains(QStringLiteral("   when 'T' then 'Regular Extempor.' ")));
    EXPECT_EQ(notas.at(notas.size() - 2),
              QStringLiteral(" end desc_status, n.chave_acesso, n.sestacao "));
    EXPECT_TRUE(notas.last().isEmpty()) << "every line ends with CR LF";
    // The note table text joins tipos_nota as tn and pedidos as p, which the note-kind condition
    // (tn.atipo) and the number condition (p.numero) rely on.
    EXPECT_EQ(N::Criterios(0, "", 0, false, {}, {}).TableName,
              QStringLiteral("notas n\r\ninner join tipos_nota tn on (n.tipo_nota_id = tn.id)"
                             "\r\nleft join pedidos p on (n.pedido_id = p.id)"));
}

// --- the last search -------------------------------------------------------------------------

TEST(LastSearch, EncodesBothLinesInOneBase64Line)
{
    // 120 characters encode to far more than the 76-character lines of MIME base64. The check
    // shows the output is still a single line.
    const QString longText(120, QLatin1Char('X'));
    const QString encoded = CodificarUltimaPesquisa(2, longText);
    EXPECT_FALSE(encoded.contains(QLatin1Char('\n')));
    // Decoded, the payload is a campo line and a valor line, each ending in CR LF.
    EXPECT_EQ(QByteArray::fromBase64(encoded.toLatin1()),
              QByteArray("campo=2\r\nvalor=") + longText.toLatin1() + "\r\n");
    // With an empty value the valor line is left out entirely, not written as "valor=".
    EXPECT_EQ(QByteArray::fromBase64(CodificarUltimaPesquisa(0, {}).toLatin1()),
              QByteArray("campo=0\r\n"));
}

// Decoding returns false only for text that is not base64, and in that case it leaves campo and
// valor untouched. Otherwise missing or bad parts fall back: no campo or a non-number gives 1, and
// no valor gives an empty string.
TEST(LastSearch, DecodesWhatWasStoredAndFallsBackForMissingParts)
{
    struct Case
    {
        const char *name;
        QString stored;
        bool ok;
        int campo;
        QString valor;
    };
    // RoundTrip shows that a value containing an accented letter and its own '=' comes back whole.
    // LineFeedsOnly shows that bare LF endings and either line order are accepted. NothingStored
    // shows that an empty string is not an error.
    const Case cases[] = {
        {"RoundTrip",
         CodificarUltimaPesquisa(3, QStringLiteral("ÁGUA=BOA")),
         true,
         3,
         QStringLiteral("ÁGUA=BOA")},
        {"NothingStored", QString(), true, 1, QString()},
        {"NoValorLine", CodificarUltimaPesquisa(0, {}), true, 0, QString()},
        {"CampoNotANumber",
         QString::fromLatin1(QByteArray("campo=x\r\nvalor=A").toBase64()),
         true,
         1,
         QStringLiteral("A")},
        {"LineFeedsOnly",
         QString::fromLatin1(QByteArray("valor=B\ncampo=2\n").toBase64()),
         true,
         2,
         QStringLiteral("B")},
        {"NotBase64", QStringLiteral("@@not base64@@"), false, 9, QStringLiteral("kept")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the sentinels 9 and "kept" so each case shows which outputs were
        // overwritten. Every case except NotBase64 overwrites both.
        int campo = 9;
        QString valor = QStringLiteral("kept");
        EXPECT_EQ(DecodificarUltimaPesquisa(c.stored, campo, valor), c.ok);
        EXPECT_EQ(campo, c.campo);
        EXPECT_EQ(valor, c.valor);
    }
}

} // namespace
