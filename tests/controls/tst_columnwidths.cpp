// ctest-labels: gui
// The width a list's column needs is the widest of its cells exactly as
// their delegates measure them, whatever the texts (every municipality of
// Brazil, kerned pairs, ligatures, scripts beyond Latin-1, several lines),
// the font and the delegates: the letter sums only spare the delegate work.

#include "src/controls/ColumnWidths.h"

#include "src/data/uMunicipios.h"

#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Subclass whose only job is to reach the protected initViewItemOption, so the test measures with
// the option the view itself prepares for its delegates.
class Tabela : public QTableView
{
public:
    // Builds a new option on every call from the view's current font and state. Because the
    // expected width and the call under test both use it, the two measure with identical options.
    QStyleOptionViewItem opcao() const
    {
        QStyleOptionViewItem opcao;
        initViewItemOption(&opcao);
        return opcao;
    }

    // What the column needs, measured cell by cell by each cell's delegate.
    int pelosDelegates(int coluna) const
    {
        // One option serves every row; only the index passed to sizeHint changes from cell to
        // cell.
        const QStyleOptionViewItem o = opcao();
        int largura = 0;
        // With no rows the loop never runs and the width stays 0. The "no rows" case expects
        // exactly that.
        for (int linha = 0; linha < model()->rowCount(); ++linha) {
            const QModelIndex i = model()->index(linha, coluna);
            // itemDelegateForIndex returns the delegate the view would use for that cell. A row or
            // column delegate therefore replaces the default one for the cells it covers.
            largura = std::max(largura, itemDelegateForIndex(i)->sizeHint(o, i).width());
        }
        return largura;
    }
};

// Makes a one-column model with one row per text, in the given order. It is parented to dono so it
// goes away with the table. An empty list gives a model with no rows.
QStandardItemModel *lista(const QStringList &textos, QObject *dono)
{
    auto *modelo = new QStandardItemModel(dono);
    for (const QString &texto : textos)
        modelo->appendRow(new QStandardItem(texto));
    return modelo;
}

// Each of the 13 cases runs in each of the 4 fonts, which gives 52 tables. The expected width
// always comes from the delegates. Both values of the last argument must give that same width.
TEST(ColumnContentWidth, IsTheWidestCellAsItsDelegateMeasuresIt)
{
    QStringList municipios;
    // Each municipality adds two rows, its name and then its code, so names and codes share one
    // column.
    for (const TMunicipio &m : MunicipiosDoBrasil())
        municipios << m.nome << m.codigo;
    struct Caso
    {
        const char *nome;
        QStringList textos;
    };
    const Caso casos[] = {
        {"every municipality and code", municipios},
        {"kerned pairs", {"AVATAR", "LTDA", "TAWAY", "VÕO", "Y'ATA", "WAVE", "FAVELA"}},
        {"codes of one width", {"3106200", "1111111", "8888888", "3170206"}},
        {"ligatures", {"office", "Caffi", "fiflffl", "Ofício"}},
        {"the widest beyond Latin-1",
         {"SAO PAULO", QString::fromUtf8("ŁÓDŹ WIELKOPOLSKA ŁÓDŹ"), "RIO"}},
        {"scripts that join",
         {"A", QString::fromUtf8("مرحبا بالعالم"), QString::fromUtf8("Ελληνικά")}},
        {"a mark of its own", {QStringLiteral("A\u0301GUA BOA DO NORTE"), "AGUA BOA DO NORTE"}},
        {"a soft hyphen", {QStringLiteral("BELO\u00ADHORIZONTE\u00AD"), "BELO HORIZONTE"}},
        {"several lines", {"CURTO", "uma linha comprida\noutra", "A\tB"}},
        {"overhanging last letters", {"AVATAR", "FAVELA", "Vf", "fff", "ÇÀ'", "Y", "W"}},
        {"spaces around", {"  RIO  ", "RIO", "    ", " A", "A "}},
        {"nothing but empty cells", {"", ""}},
        {"no rows", {}},
    };
    // An italic serif is included because its slanted last letters can reach past their advance
    // width.
    QFont serifa(QStringLiteral("DejaVu Serif"), 10);
    serifa.setItalic(true);
    const QFont fontes[] = {QFont(),
                            QFont(QStringLiteral("DejaVu Sans"), 13, QFont::Bold),
                            serifa,
                            QFont(QStringLiteral("DejaVu Sans Mono"), 11)};
    for (const QFont &fonte : fontes) {
        // The two traces name the font and the case in every failure message.
        SCOPED_TRACE(fonte.toString().toStdString());
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.nome);
            // A new table for each case, so no font, model or delegate carries over into the next
            // case.
            Tabela tabela;
            tabela.setFont(fonte);
            tabela.setModel(lista(c.textos, &tabela));
            const int esperada = tabela.pelosDelegates(0);
            EXPECT_EQ(ui::ColumnContentWidth(tabela, tabela.opcao(), 0, true), esperada);
            EXPECT_EQ(ui::ColumnContentWidth(tabela, tabela.opcao(), 0, false), esperada);
        }
    }
}

// A delegate that draws more than the text (an icon, a mark) asks for
// more room.
class DelegateLargo : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Reports 300 pixels more width than the standard hint for the same cell, leaving the height
    // unchanged.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(300, 0);
    }
};

TEST(ColumnContentWidth, ACellOfAnotherDelegateIsMeasuredByIt)
{
    const QStringList textos{"SAO SEBASTIAO DA VARGEM ALEGRE", "RIO", "SANTOS"};
    for (const bool porLinha : {false, true}) {
        SCOPED_TRACE(porLinha ? "a row's delegate" : "a column's delegate");
        Tabela tabela;
        tabela.setModel(lista(textos, &tabela));
        DelegateLargo largo;
        // Row 1 holds "RIO", the shortest text. A width counted from the texts alone would miss
        // the 300 pixels its delegate adds.
        if (porLinha)
            tabela.setItemDelegateForRow(1, &largo);
        else
            tabela.setItemDelegateForColumn(0, &largo);
        const int esperada = tabela.pelosDelegates(0);
        EXPECT_EQ(ui::ColumnContentWidth(tabela, tabela.opcao(), 0, true), esperada);
        // The standard hint of a non-empty cell is wider than 0, so this holds only if the wide
        // delegate was actually consulted.
        EXPECT_GT(esperada, 300);
    }
}

} // namespace
