/*
 * Creates a data grid inside the parent, gives the parent a zero-margin vertical layout holding
 * only that grid, binds the grid to the source and replaces its columns with the five fixed
 * definitions of the table below, in table order.
 */
#include "src/registers/uGradeFormasPgto.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGrids.h"

#include <QVBoxLayout>

QWidget *CriarGradeFormasPgto(QWidget *parent, platform::db::DataSource *source)
{
    auto *grade = new TXDBGrid(parent);
    grade->setObjectName(QStringLiteral("DBGrid1"));
    // The layout is constructed on the parent itself, so the grid fills the parent edge to edge.
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grade);
    grade->SetDataSource(source);

    // Each row holds a field name, a caption (UTF-8 text), a width, a read-only flag and a flag
    // that paints the column with the button-face colour.
    const struct
    {
        const char *campo;
        const char *titulo;
        int largura;
        bool somenteLeitura;
        bool cinza;
    } definicao[] = {
        {"CODIGO", "Cód.", 40, true, false},
        {"DESCRICAO", "Descrição", 260, false, false},
        {"PERMITE_TEF", "Permite TEF", 80, true, true},
        {"PERMITE_TROCO", "Permite Troco", 90, true, true},
        {"ACODECF", "Cod. ECF", 70, false, false},
    };
    TXDBGridColumns &colunas = grade->Columns();
    // The rebuild is bracketed by BeginUpdate and EndUpdate, and Clear drops any columns already
    // present, so only these five remain.
    colunas.BeginUpdate();
    colunas.Clear();
    for (const auto &d : definicao) {
        TXColumn *coluna = colunas.Add();
        coluna->SetFieldName(QLatin1String(d.campo));
        coluna->Title()->SetCaption(QString::fromUtf8(d.titulo));
        coluna->SetWidth(d.largura);
        coluna->SetReadOnly(d.somenteLeitura);
        // Only grey rows get a colour; the others keep the grid's default.
        if (d.cinza)
            coluna->SetColor(clBtnFace);
    }
    colunas.EndUpdate();
    return grade;
}
