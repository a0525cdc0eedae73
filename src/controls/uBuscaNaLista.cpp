#include "src/controls/uBuscaNaLista.h"

#include "src/controls/ListChanges.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>

#include <array>
#include <optional>
#include <vector>

namespace ui {

namespace {

// The accent-free texts of a list's cells, kept with the list until its
// rows change (the municipalities of another state, a refresh, an edited
// row): each cell is folded once, not again for every letter typed.
class TextosDaLista final : public QObject
{
public:
    static TextosDaLista &de(const QAbstractItemModel &model)
    {
        // The texts belong to the list, as a cache: the list itself is not
        // changed.
        auto *lista = const_cast<QAbstractItemModel *>(&model);
        auto *textos = static_cast<TextosDaLista *>(
            lista->findChild<QObject *>(QLatin1String(kNomeDosTextos), Qt::FindDirectChildrenOnly));
        return textos ? *textos : *new TextosDaLista(lista);
    }

    const QString &celula(int row, int column)
    {
        static const QString nenhum;
        const int linhas = m_lista.rowCount();
        const int colunas = m_lista.columnCount();
        if (row < 0 || row >= linhas || column < 0 || column >= colunas)
            return nenhum;
        const size_t i = size_t(row) * size_t(colunas) + size_t(column);
        if (i < m_textos.size() && m_textos[i])
            return *m_textos[i];
        QString texto = SemAcentos(m_lista.data(m_lista.index(row, column)).toString());
        if (const size_t tamanho = size_t(linhas) * size_t(colunas); m_textos.size() != tamanho) {
            m_textos.clear();
            m_textos.resize(tamanho);
        }
        return *(m_textos[i] = std::move(texto));
    }

private:
    static constexpr char kNomeDosTextos[] = "mdfe_textos_sem_acentos";

    explicit TextosDaLista(QAbstractItemModel *lista)
        : QObject(lista)
        , m_lista(*lista)
    {
        setObjectName(QLatin1String(kNomeDosTextos));
        WhenListChanges(lista, this, [this] { m_textos.clear(); });
    }

    const QAbstractItemModel &m_lista;
    // Row by row; empty where not folded yet.
    std::vector<std::optional<QString>> m_textos;
};

constexpr char kNome[] = "mdfe_busca_na_lista";

class TBuscaNaLista final : public QObject
{
public:
    explicit TBuscaNaLista(QComboBox *combo)
        : QObject(combo)
        , m_combo(combo)
    {
        setObjectName(QLatin1String(kNome));
    }

    void vigiar()
    {
        m_combo->installEventFilter(this);
        if (QAbstractItemView *lista = m_combo->view(); lista != m_lista) {
            if (m_lista)
                m_lista->removeEventFilter(this);
            m_lista = lista;
            m_lista->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool naLista = m_lista && watched == m_lista;
        if (watched != m_combo && !naLista)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A list being destroyed is no view any more (the cast says so
            // without using it as one); its events are not typing.
            auto *lista = naLista ? qobject_cast<QAbstractItemView *>(watched) : nullptr;
            if (naLista && !lista)
                return false;
            return tecla(*static_cast<QKeyEvent *>(event), lista);
        }
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Hide:
            m_texto.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // lista: the open list the key was typed into; null for the closed box.
    bool tecla(const QKeyEvent &event, QAbstractItemView *lista)
    {
        // Shift and the like come between the letters of "SP" typed in
        // capitals: they neither type nor end anything.
        switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch:
        case Qt::Key_Dead_Grave:
        case Qt::Key_Dead_Acute:
        case Qt::Key_Dead_Circumflex:
        case Qt::Key_Dead_Tilde:
        case Qt::Key_Dead_Diaeresis:
        case Qt::Key_Dead_Cedilla:
            return false;
        default:
            break;
        }
        const QString typed = event.text();
        const bool imprimivel
            = typed.size() == 1 && typed.at(0).isPrint()
              && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!imprimivel) {
            m_texto.clear();
            return false;
        }
        const QAbstractItemModel *model = m_combo->model();
        if (!model)
            return false;
        const int atual = lista ? lista->currentIndex().row() : m_combo->currentIndex();
        if (m_texto.isEmpty() || !m_ultima.isValid() || m_ultima.elapsed() > kPausaDaBuscaMs) {
            // A space inside a name ("RIO G") is searched; one that would
            // begin a search keeps its own meaning (it opens the list).
            if (typed.at(0).isSpace())
                return false;
            m_texto.clear();
            m_antes = atual;
        }
        m_ultima.start();
        m_texto += typed;
        const int achada = LinhaDoTextoDigitado(*model, m_combo->modelColumn(), m_texto);
        const int linha = achada >= 0 ? achada : m_antes;
        if (linha != atual) {
            if (lista) {
                const QModelIndex index = model->index(linha, m_combo->modelColumn());
                lista->setCurrentIndex(index);
                if (index.isValid())
                    lista->scrollTo(index);
            } else {
                m_combo->setCurrentIndex(linha);
                emit m_combo->activated(linha);
                emit m_combo->textActivated(m_combo->itemText(linha));
            }
        }
        return true;
    }

    QComboBox *m_combo;
    // The combo deletes a view it replaces. Held and compared as an object:
    // the view's events keep coming while it is destroyed, when it is a
    // view no longer and a pointer to one would be a false cast.
    QPointer<QObject> m_lista;
    QString m_texto;
    QElapsedTimer m_ultima;
    int m_antes = -1;
};

} // namespace

int LinhaDoTextoDigitado(const QAbstractItemModel &model, int colunaMostrada, const QString &texto)
{
    const QString procurado = SemAcentos(texto);
    if (procurado.isEmpty())
        return -1;
    TextosDaLista &textos = TextosDaLista::de(model);
    const int linhas = model.rowCount();
    const int colunas = model.columnCount();
    for (int row = 0; row < linhas; ++row)
        for (int column = 0; column < colunas; ++column)
            if (textos.celula(row, column) == procurado)
                return row;
    for (int row = 0; row < linhas; ++row)
        if (textos.celula(row, colunaMostrada).startsWith(procurado))
            return row;
    for (int row = 0; row < linhas; ++row)
        for (int column = 0; column < colunas; ++column)
            if (column != colunaMostrada && textos.celula(row, column).startsWith(procurado))
                return row;
    return -1;
}

void BuscarAoDigitar(QComboBox *combo)
{
    if (!combo)
        return;
    // One search per combo, found again by its name (it declares no meta-object).
    auto *busca = static_cast<TBuscaNaLista *>(
        combo->findChild<QObject *>(QLatin1String(kNome), Qt::FindDirectChildrenOnly));
    if (!busca)
        busca = new TBuscaNaLista(combo);
    busca->vigiar();
}

namespace {

QString semAcentosPorUnicode(const QString &texto)
{
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString resultado;
    resultado.reserve(decomposto.size());
    for (const QChar c : decomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            resultado += c;
    return resultado.toCaseFolded();
}

} // namespace

QString SemAcentos(const QString &texto)
{
    // Latin-1 text (every name the program lists) folds letter by letter,
    // each letter as the whole rule folds it alone; any other text takes the
    // whole rule.
    static const std::array<char16_t, 256> kLatin1 = [] {
        std::array<char16_t, 256> tabela{};
        for (char16_t c = 0; c < 256; ++c) {
            const QString dobrada = semAcentosPorUnicode(QString(QChar(c)));
            tabela[c] = dobrada.size() == 1 ? dobrada.at(0).unicode() : char16_t(0);
        }
        return tabela;
    }();
    QString resultado(texto.size(), Qt::Uninitialized);
    QChar *saida = resultado.data();
    for (const QChar c : texto) {
        const char16_t dobrada = c.unicode() < 256 ? kLatin1[c.unicode()] : char16_t(0);
        if (!dobrada && !c.isNull())
            return semAcentosPorUnicode(texto);
        *saida++ = QChar(dobrada);
    }
    return resultado;
}

} // namespace ui
