// The rules of the tool-bar form that need no window: the eleven key
// filters, the pending-changes test and the enabling rules of the actions.

#include "src/controls/fmToolBarForm.h"

#include "platform/db/DataSet.h"
#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

using platform::db::DataSetState;

namespace {

struct KeyCase
{
    const char *name;
    TFiltroTecla filtro;
    char16_t typed;
    char16_t expected; // 0: refused
};

std::ostream &operator<<(std::ostream &os, const KeyCase &c)
{
    return os << c.name;
}

class KeyFilters : public ::testing::TestWithParam<KeyCase>
{
};

// The comparison is made as QChar, so a refused key shows up as QChar(0). The failure message adds
// the typed code point in hex, because many rows hold accented or non-Latin letters that print
// poorly.
TEST_P(KeyFilters, LetThroughReplaceOrRefuse)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(FiltrarTecla(c.filtro, QChar(c.typed)), QChar(c.expected))
        << "typed U+" << std::hex << int(c.typed);
}

// Brazilian settings: date separator "/", decimal ",", thousands ".".
INSTANTIATE_TEST_SUITE_P(
    Table,
    KeyFilters,
    ::testing::Values(KeyCase{"NumbersTakeDigits", fkSomenteNumeros, u'7', u'7'},
                      KeyCase{"NumbersTakeBackspace", fkSomenteNumeros, 8, 8},
                      KeyCase{"NumbersRefuseLetters", fkSomenteNumeros, u'a', 0},
                      KeyCase{"NumbersRefuseMinus", fkSomenteNumeros, u'-', 0},
                      KeyCase{"PhoneTakesParenthesis", fkFone, u'(', u'('},
                      KeyCase{"PhoneTakesSlash", fkFone, u'/', u'/'},
                      KeyCase{"PhoneRefusesBlank", fkFone, u' ', 0},
                      KeyCase{"DateTakesSeparator", fkData, u'/', u'/'},
                      KeyCase{"DateRefusesMinus", fkData, u'-', 0},
                      KeyCase{"RemarkUpperCasesCedilla", fkObservacao, u'ç', u'Ç'},
                      KeyCase{"RemarkTakesAnything", fkObservacao, u'%', u'%'},
                      KeyCase{"RemarkKeepsMicroSign", fkObservacao, u'µ', u'µ'},
                      KeyCase{"WordTakesAccentedLetter", fkPalavra, u'ã', u'ã'},
                      KeyCase{"WordRefusesBlank", fkPalavra, u' ', 0},
                      KeyCase{"WordRefusesLetterOutsideCodePage", fkPalavra, u'ж', 0},
                      KeyCase{"PercentTurnsThousandsIntoDecimal", fkPercentual, u'.', u','},
                      KeyCase{"PercentTakesDecimal", fkPercentual, u',', u','},
                      KeyCase{"PercentRefusesLetter", fkPercentual, u'x', 0},
                      KeyCase{"AlphanumericTakesDigit", fkAlfanumerico, u'5', u'5'},
                      KeyCase{"AlphanumericRefusesHyphen", fkAlfanumerico, u'-', 0},
                      KeyCase{"ReferenceUpperCases", fkReferencia, u'b', u'B'},
                      KeyCase{"ReferenceTakesBlankAndAt", fkReferencia, u'@', u'@'},
                      KeyCase{"ReferenceTakesBlank", fkReferencia, u' ', u' '},
                      KeyCase{"ReferenceRefusesUpperAccented", fkReferencia, u'é', 0},
                      KeyCase{"LocationRefusesBlank", fkLocalizacao, u' ', 0},
                      KeyCase{"LocationTakesDot", fkLocalizacao, u'.', u'.'},
                      KeyCase{"LocationUpperCases", fkLocalizacao, u'z', u'Z'},
                      KeyCase{"UpperNamesKeepAccentedCapital", fkNomesMaiusculos, u'é', u'É'},
                      KeyCase{"UpperNamesTakeApostrophe", fkNomesMaiusculos, u'\'', u'\''},
                      KeyCase{"UpperNamesRefuseAt", fkNomesMaiusculos, u'@', 0},
                      KeyCase{"NamesKeepCase", fkNomes, u'a', u'a'},
                      KeyCase{"NamesTakeQuoteAndAmpersand", fkNomes, u'"', u'"'},
                      KeyCase{"NamesTakeComma", fkNomes, u',', u','},
                      KeyCase{"NamesRefuseSemicolon", fkNomes, u';', 0}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// The loop casts each int from fkSomenteNumeros to fkNomes back to TFiltroTecla, so it covers only
// filters whose values lie between those two. NUL, backspace, carriage return and escape must come
// back unchanged from every one of them, even from filters that refuse all but digits.
TEST(KeyFilters, EveryFilterPassesControlCharacters)
{
    for (int f = fkSomenteNumeros; f <= fkNomes; ++f) {
        // The trace tags any failure with the filter's integer value, since the inner loop does
        // not name it.
        SCOPED_TRACE(f);
        for (char16_t c : {char16_t(0), char16_t(8), char16_t(13), char16_t(27)})
            EXPECT_EQ(FiltrarTecla(TFiltroTecla(f), QChar(c)), QChar(c));
    }
}

// --- pending changes and enabling ---------------------------------------------------------------

struct PendingCase
{
    // The tipo field picks which inputs count. In the table, Servidor looks at the cached flag and
    // ignores the change count. Cliente looks at the change count and ignores the cached flag.
    // Outro ignores both. Edit, Insert and SetKey give pending for every kind, while Browse and
    // Inactive give it only through those flags.
    const char *name;
    TTipoDataSet tipo;
    DataSetState state;
    // Only Servidor rows are shown reacting to this flag. ServerBrowseCached turns it into
    // pending, while ClientIgnoresCachedFlag and OtherIgnoresChanges leave it without effect.
    bool cached;
    // This is the change count. A nonzero value makes a Cliente row pending (ClientChangeLog, 2
    // changes), while ServerIgnoresChangeCount (3) and OtherIgnoresChanges (5) stay not pending.
    int changes;
    bool pending;
};

// Printing only the name lets gtest show a readable label for a failing row instead of the raw
// bytes of the struct.
std::ostream &operator<<(std::ostream &os, const PendingCase &c)
{
    return os << c.name;
}

// This empty fixture exists only so that TEST_P can receive a PendingCase.
class PendingChanges : public ::testing::TestWithParam<PendingCase>
{
};

TEST_P(PendingChanges, FollowTheKindOfDataSet)
{
    const PendingCase &c = GetParam();
    // All four inputs are passed straight through. The kind of data set is never derived from the
    // state, so each row must give both.
    EXPECT_EQ(HaAlteracoesPendentes(c.tipo, c.state, c.cached, c.changes), c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    PendingChanges,
    ::testing::Values(
        PendingCase{
            "ServerBrowseClean", TTipoDataSet::Servidor, DataSetState::Browse, false, 0, false},
        PendingCase{
            "ServerBrowseCached", TTipoDataSet::Servidor, DataSetState::Browse, true, 0, true},
        PendingCase{"ServerIgnoresChangeCount",
                    TTipoDataSet::Servidor,
                    DataSetState::Browse,
                    false,
                    3,
                    false},
        PendingCase{"ServerEditing", TTipoDataSet::Servidor, DataSetState::Edit, false, 0, true},
        PendingCase{"ServerSetKey", TTipoDataSet::Servidor, DataSetState::SetKey, false, 0, true},
        PendingCase{
            "ClientBrowseClean", TTipoDataSet::Cliente, DataSetState::Browse, false, 0, false},
        PendingCase{"ClientChangeLog", TTipoDataSet::Cliente, DataSetState::Browse, false, 2, true},
        PendingCase{
            "ClientIgnoresCachedFlag", TTipoDataSet::Cliente, DataSetState::Browse, true, 0, false},
        PendingCase{"ClientInserting", TTipoDataSet::Cliente, DataSetState::Insert, false, 0, true},
        PendingCase{"OtherEditing", TTipoDataSet::Outro, DataSetState::Edit, false, 0, true},
        PendingCase{
            "OtherIgnoresChanges", TTipoDataSet::Outro, DataSetState::Browse, true, 5, false},
        PendingCase{"OtherInactive", TTipoDataSet::Outro, DataSetState::Inactive, false, 0, false}),
    [](const ::testing::TestParamInfo<PendingCase> &info) { return std::string(info.param.name); });

// This holds the five inputs of HabilitacaoDasAcoes and the six flags it must produce. The
// expected aggregate is written in the field order noted beside it, so swapping two braces
// silently swaps two actions.
struct EnablingCase
{
    const char *name;
    // False means there is no data set at all. In the NoDataSet row that alone turns every action
    // off, whatever the other inputs say.
    bool temDataSet;
    // Vazio turns off Excluir and Imprimir while browsing. It does not stop Incluir, as
    // BrowsingEmpty shows.
    bool vazio;
    // Pending changes switch off Excluir, Incluir and Imprimir and switch on Gravar and Cancelar,
    // even in Browse.
    bool pendente;
    DataSetState state;
    // This flag blocks Colar while it is true. Even when it is false, Colar stays off in Browse
    // and comes on only in Edit or Insert, as BrowsingAfterCopy and BrowsingWithCachedChanges
    // show.
    bool nadaCopiado;
    THabilitacaoAcoes expected; // Excluir, Incluir, Gravar, Cancelar, Colar, Imprimir
};

// This gives a readable row name in failure output.
std::ostream &operator<<(std::ostream &os, const EnablingCase &c)
{
    return os << c.name;
}

// This empty fixture exists only to carry the EnablingCase parameter.
class EnablingRules : public ::testing::TestWithParam<EnablingCase>
{
};

TEST_P(EnablingRules, EnableTheActions)
{
    const EnablingCase &c = GetParam();
    // The state is passed separately from pendente, because Colar depends on the state even when
    // both rows are pending.
    const THabilitacaoAcoes h
        = HabilitacaoDasAcoes(c.temDataSet, c.vazio, c.pendente, c.state, c.nadaCopiado);
    // Each action is checked on its own, so a failure names the one flag that differs rather than
    // a whole struct.
    EXPECT_EQ(h.Excluir, c.expected.Excluir);
    EXPECT_EQ(h.Incluir, c.expected.Incluir);
    EXPECT_EQ(h.Gravar, c.expected.Gravar);
    EXPECT_EQ(h.Cancelar, c.expected.Cancelar);
    EXPECT_EQ(h.Colar, c.expected.Colar);
    EXPECT_EQ(h.Imprimir, c.expected.Imprimir);
}

// Walking the rows: with no data set everything is off. Browsing rows with nothing pending gives
// Excluir, Incluir and Imprimir, and an empty browse drops Excluir and Imprimir. Anything pending
// gives only Gravar and Cancelar, with Colar added in Edit or Insert once something has been
// copied. InsertingIntoEmptyAfterCopy shows that vazio does not block Gravar, Cancelar or Colar.
INSTANTIATE_TEST_SUITE_P(Table,
                         EnablingRules,
                         ::testing::Values(EnablingCase{"NoDataSet",
                                                        false,
                                                        true,
                                                        false,
                                                        DataSetState::Inactive,
                                                        false,
                                                        {false, false, false, false, false, false}},
                                           EnablingCase{"BrowsingRows",
                                                        true,
                                                        false,
                                                        false,
                                                        DataSetState::Browse,
                                                        true,
                                                        {true, true, false, false, false, true}},
                                           EnablingCase{"BrowsingEmpty",
                                                        true,
                                                        true,
                                                        false,
                                                        DataSetState::Browse,
                                                        true,
                                                        {false, true, false, false, false, false}},
                                           EnablingCase{"BrowsingWithCachedChanges",
                                                        true,
                                                        false,
                                                        true,
                                                        DataSetState::Browse,
                                                        false,
                                                        {false, false, true, true, false, false}},
                                           EnablingCase{"EditingBeforeAnyCopy",
                                                        true,
                                                        false,
                                                        true,
                                                        DataSetState::Edit,
                                                        true,
                                                        {false, false, true, true, false, false}},
                                           EnablingCase{"EditingAfterCopy",
                                                        true,
                                                        false,
                                                        true,
                                                        DataSetState::Edit,
                                                        false,
                                                        {false, false, true, true, true, false}},
                                           EnablingCase{"InsertingIntoEmptyAfterCopy",
                                                        true,
                                                        true,
                                                        true,
                                                        DataSetState::Insert,
                                                        false,
                                                        {false, false, true, true, true, false}},
                                           EnablingCase{"BrowsingAfterCopy",
                                                        true,
                                                        false,
                                                        false,
                                                        DataSetState::Browse,
                                                        false,
                                                        {true, true, false, false, false, true}}),
                         [](const ::testing::TestParamInfo<EnablingCase> &info) {
                             // The row name becomes the test name, so every name in the tables
                             // must be a unique valid identifier.
                             return std::string(info.param.name);
                         });

} // namespace
