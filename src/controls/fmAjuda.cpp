/*
 * Maps numeric help contexts to HTML pages of a help folder and keeps at most one help window,
 * which shows them in a text browser next to a keyword list. abrirJanela requires conteudo.html in
 * the folder. It reuses the existing window only when that window has the same folder and the same
 * parent, the modal dialog active at the moment or none; otherwise it deletes that window and
 * creates a new one. The keyword list is read once from the links of indice.html and filtered as
 * the user types, comparing texts through semAcentos. AbrirAjuda only forwards a context to the
 * handler installed with SetSistemaAjuda and does nothing without one.
 */
#include "src/controls/fmAjuda.h"

#include "lib/core/Exception.h"
#include "src/controls/uBuscaNaLista.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

namespace {

// File names are relative to the help folder, which comBarra ends with a slash.
const QString kConteudo = QStringLiteral("conteudo.html");
const QString kIndice = QStringLiteral("indice.html");

const std::map<int, QString> &topicos()
{
    // Built once, on first use; std::map keeps the contexts in ascending order, and several
    // contexts share one page through different #sections.
    static const std::map<int, QString> tabela{
        {hcConteudo, kConteudo},
        {hcJanelaPrincipal, QStringLiteral("janela-principal.html")},
        {hcEmissaoMDFe, QStringLiteral("emissao-mdfe.html")},
        {hcCadVeiculos, QStringLiteral("cadastro-veiculos.html")},
        {hcCadProprietarios, QStringLiteral("cadastro-proprietarios.html")},
        {hcCadCondutores, QStringLiteral("cadastro-condutores.html")},
        {hcCadSeguradoras, QStringLiteral("cadastro-seguradoras.html")},
        {hcPesquisa, QStringLiteral("pesquisas.html")},
        {hcPesquisaVeiculos, QStringLiteral("pesquisas.html#veiculos")},
        {hcPesquisaProprietarios, QStringLiteral("pesquisas.html#proprietarios")},
        {hcPesquisaCondutores, QStringLiteral("pesquisas.html#condutores")},
        {hcPesquisaSeguradoras, QStringLiteral("pesquisas.html#seguradoras")},
        {hcPesquisaMDFe, QStringLiteral("pesquisas.html#mdfe")},
        {hcPesquisaNotas, QStringLiteral("pesquisas.html#notas")},
        {hcPesquisaFornecedores, QStringLiteral("pesquisas.html#fornecedores")},
        {hcPesquisaVendedores, QStringLiteral("pesquisas.html#vendedores")},
        {hcPesquisaInventarios, QStringLiteral("pesquisas.html#inventarios")},
        {hcPesquisaAgentesCobranca, QStringLiteral("pesquisas.html#agentes")},
        {hcPesquisaUsuarios, QStringLiteral("pesquisas.html#usuarios")},
        {hcAlteracaoSenha, QStringLiteral("dialogos.html#senha")},
        {hcModoContingencia, QStringLiteral("dialogos.html#contingencia")},
        {hcEscolhaCliente, QStringLiteral("dialogos.html#cliente")},
        {hcConfigImpressoras, QStringLiteral("dialogos.html#impressoras")},
        {hcInformacoes, QStringLiteral("dialogos.html#informacoes")},
    };
    // Both TopicoAjuda and ContextosAjuda read this one table.
    return tabela;
}

// Case, accents and blanks aside: "Veículo" and " VEICULO" are the same
// keyword.
QString semAcentos(const QString &texto)
{
    // simplified() trims both ends and turns every inner run of blanks into one space, so "  minha
    // busca " compares as "minha busca".
    return ui::SemAcentos(texto).simplified();
}

QString comBarra(const QString &pasta)
{
    // "ajuda" becomes "ajuda/" and "ajuda/" stays as is; an empty folder stays empty, which
    // abrirJanela rejects.
    if (pasta.isEmpty() || pasta.endsWith(QLatin1Char('/')))
        return pasta;
    return pasta + QLatin1Char('/');
}

QPointer<TfrmAjuda> &janela()
{
    // A QPointer, so it turns null by itself once the window is destroyed, including after the
    // user closes it.
    static QPointer<TfrmAjuda> instancia;
    return instancia;
}

std::function<void(int)> &sistema()
{
    // Empty until SetSistemaAjuda installs a handler.
    static std::function<void(int)> instalado;
    return instalado;
}

// The one help window, on the folder. While a modal dialog is open only its
// own windows take input, so the window then belongs to that dialog.
TfrmAjuda *abrirJanela(const QString &pasta)
{
    const QString folder = comBarra(pasta);
    // The check uses the folder with its slash added; an empty folder, or one without
    // conteudo.html, throws Exception naming the folder.
    if (folder.isEmpty() || !QFileInfo(folder + kConteudo).isFile())
        throw Exception(QStringLiteral("Arquivo de ajuda não encontrado: %1").arg(folder));
    // Null when no modal dialog is open; the new window is then top-level without a parent.
    QWidget *dono = QApplication::activeModalWidget();
    TfrmAjuda *atual = janela();
    // A window on another folder, or owned by another dialog, is replaced; its history, page and
    // search are lost.
    if (atual && (atual->parentWidget() != dono || atual->Pasta() != folder)) {
        atual->close();
        delete atual;
        atual = nullptr;
    }
    if (!atual) {
        atual = new TfrmAjuda(folder, dono);
        // A window the user closes is destroyed, janela() becomes null, and the next call builds a
        // fresh one.
        atual->setAttribute(Qt::WA_DeleteOnClose);
        janela() = atual;
    }
    return atual;
}

void trazerParaFrente(TfrmAjuda *ajuda)
{
    ajuda->show();
    ajuda->raise();
    ajuda->activateWindow();
}

} // namespace

QString TopicoAjuda(int contexto)
{
    const auto it = topicos().find(contexto);
    // An unknown context yields an empty string, which MostrarAjudaTopico replaces with the
    // contents page.
    return it == topicos().end() ? QString() : it->second;
}

QList<int> ContextosAjuda()
{
    QList<int> contextos;
    // Ascending order of the contexts, because the table is a std::map.
    for (const auto &[contexto, topico] : topicos())
        contextos.append(contexto);
    return contextos;
}

// --- the window -----------------------------------------------------------------------------

TfrmAjuda::TfrmAjuda(const QString &pasta, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_pasta(comBarra(pasta))
{
    setObjectName(QStringLiteral("frmAjuda"));
    setWindowTitle(QStringLiteral("Ajuda do MDF-e"));
    resize(900, 620);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("tobAjuda"));
    // The buttons appear on the bar in the order of these calls.
    auto botao = [&](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QToolButton(barra);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(texto);
        b->setToolTip(dica);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barra->addWidget(b);
        return b;
    };
    btnConteudo = botao("btnConteudo", QStringLiteral("&Conteúdo"), QStringLiteral("Índice geral da ajuda"));
    btnVoltar = botao("btnVoltar", QStringLiteral("&Voltar"), QStringLiteral("Volta à página anterior"));
    btnAvancar = botao("btnAvancar", QStringLiteral("A&vançar"), QStringLiteral("Avança à página seguinte"));

    auto *lateral = new QWidget(this);
    auto *colunaLateral = new QVBoxLayout(lateral);
    colunaLateral->setContentsMargins(0, 0, 0, 0);
    auto *rotulo = new QLabel(QStringLiteral("&Procurar:"), lateral);
    edtProcurar = new QLineEdit(lateral);
    edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
    edtProcurar->setPlaceholderText(QStringLiteral("Digite uma palavra"));
    edtProcurar->setClearButtonEnabled(true);
    // The buddy lets the label's Alt+P shortcut move the focus to the search field.
    rotulo->setBuddy(edtProcurar);
    lstIndice = new QListWidget(lateral);
    lstIndice->setObjectName(QStringLiteral("lstIndice"));
    colunaLateral->addWidget(rotulo);
    colunaLateral->addWidget(edtProcurar);
    colunaLateral->addWidget(lstIndice);

    txtTopico = new QTextBrowser(this);
    txtTopico->setObjectName(QStringLiteral("txtTopico"));
    // Relative sources such as "pesquisas.html#veiculos" are looked up in the help folder.
    txtTopico->setSearchPaths({m_pasta});
    // Addresses outside the folder (the authority's portal) open in the
    // desktop's browser, where there is one.
    txtTopico->setOpenExternalLinks(true);

    auto *divisor = new QSplitter(this);
    divisor->addWidget(lateral);
    divisor->addWidget(txtTopico);
    divisor->setStretchFactor(1, 1);
    // Initial widths only; the stretch factor gives any extra width to the browser.
    divisor->setSizes({230, 670});

    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(4, 4, 4, 4);
    coluna->addWidget(barra);
    coluna->addWidget(divisor, 1);

    connect(btnConteudo, &QToolButton::clicked, this, [this] { MostrarPagina(kConteudo); });
    connect(btnVoltar, &QToolButton::clicked, txtTopico, &QTextBrowser::backward);
    connect(btnAvancar, &QToolButton::clicked, txtTopico, &QTextBrowser::forward);
    // The back and forward buttons follow the browser's history and start disabled because it is
    // empty.
    connect(txtTopico, &QTextBrowser::backwardAvailable, btnVoltar, &QWidget::setEnabled);
    connect(txtTopico, &QTextBrowser::forwardAvailable, btnAvancar, &QWidget::setEnabled);
    btnVoltar->setEnabled(false);
    btnAvancar->setEnabled(false);
    connect(edtProcurar, &QLineEdit::textChanged, this, [this](const QString &t) { Filtrar(t); });
    // Enter opens the current item, which Filtrar sets to the first visible match.
    connect(edtProcurar, &QLineEdit::returnPressed, this, [this] {
        AbrirItem(lstIndice->currentItem());
    });
    connect(lstIndice, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        AbrirItem(item);
    });

    // The index is read once here, so changes to indice.html show only in a new window.
    CarregarIndice();
}

TfrmAjuda::~TfrmAjuda() = default;

void TfrmAjuda::CarregarIndice()
{
    lstIndice->clear();
    QFile arquivo(m_pasta + kIndice);
    // A missing or unreadable index leaves the list empty without an error.
    if (!arquivo.open(QIODevice::ReadOnly))
        return;
    const QString html = QString::fromUtf8(arquivo.readAll());
    // One keyword per link: <a href="pagina.html#secao">Palavra</a>.
    static const QRegularExpression link(
        QStringLiteral("<a\\s+href=\"([^\"]+)\"\\s*>([^<]+)</a>"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Parsing the captured text as HTML turns entities such as &amp; into their characters
        // before the item is named.
        QTextDocument texto;
        texto.setHtml(m.captured(2));
        auto *item = new QListWidgetItem(texto.toPlainText().simplified(), lstIndice);
        // The href is kept with the item for AbrirItem to open.
        item->setData(Qt::UserRole, m.captured(1));
    }
}

void TfrmAjuda::Filtrar(const QString &texto)
{
    const QString procurado = semAcentos(texto);
    QListWidgetItem *primeiro = nullptr;
    for (int i = 0; i < lstIndice->count(); ++i) {
        QListWidgetItem *item = lstIndice->item(i);
        // An empty search shows every item; otherwise an item stays visible when its normalized
        // text contains the normalized search anywhere.
        const bool mostra = procurado.isEmpty() || semAcentos(item->text()).contains(procurado);
        item->setHidden(!mostra);
        if (mostra && !primeiro)
            primeiro = item;
    }
    // When nothing matches, primeiro is null and the current item is cleared, so Enter then opens
    // nothing.
    lstIndice->setCurrentItem(primeiro);
}

void TfrmAjuda::AbrirItem(QListWidgetItem *item)
{
    // A hidden item stays current only when chosen by other means; it is not opened.
    if (item && !item->isHidden())
        MostrarPagina(item->data(Qt::UserRole).toString());
}

void TfrmAjuda::MostrarPagina(const QString &topico)
{
    // The relative address is resolved through the browser's search path, the help folder.
    txtTopico->setSource(QUrl(topico));
}

QString TfrmAjuda::PaginaAtual() const
{
    // Empty until the first page is shown, which ProcurarAjuda relies on.
    return txtTopico->source().toString();
}

void TfrmAjuda::Procurar(const QString &texto)
{
    edtProcurar->setText(texto);
    // setText emits textChanged only when the text changes, so the explicit call also filters when
    // the same word is searched again.
    Filtrar(texto);
    edtProcurar->setFocus();
    // With the text selected, typing replaces the search at once.
    edtProcurar->selectAll();
}

QStringList TfrmAjuda::Encontrados() const
{
    QStringList nomes;
    for (int i = 0; i < lstIndice->count(); ++i)
        if (!lstIndice->item(i)->isHidden())
            nomes << lstIndice->item(i)->text();
    return nomes;
}

// --- opening it -------------------------------------------------------------------------------

TfrmAjuda *MostrarAjudaConteudo(const QString &pasta)
{
    return MostrarAjudaTopico(pasta, hcConteudo);
}

TfrmAjuda *MostrarAjudaTopico(const QString &pasta, int contexto)
{
    TfrmAjuda *ajuda = abrirJanela(pasta);
    QString topico = TopicoAjuda(contexto);
    // The part before '#': "pesquisas.html#mdfe" checks that pesquisas.html exists.
    const QString arquivo = topico.section(QLatin1Char('#'), 0, 0);
    // An unknown context or a page missing from the folder falls back to the contents page.
    if (topico.isEmpty() || !QFileInfo(ajuda->Pasta() + arquivo).isFile())
        topico = kConteudo;
    ajuda->MostrarPagina(topico);
    trazerParaFrente(ajuda);
    return ajuda;
}

TfrmAjuda *ProcurarAjuda(const QString &pasta, const QString &texto)
{
    TfrmAjuda *ajuda = abrirJanela(pasta);
    // A reused window keeps the page it shows; only a new one starts at the contents.
    if (ajuda->PaginaAtual().isEmpty())
        ajuda->MostrarPagina(kConteudo);
    // The window is shown and activated before Procurar puts the focus on its search field.
    trazerParaFrente(ajuda);
    ajuda->Procurar(texto);
    return ajuda;
}

TfrmAjuda *JanelaAjuda()
{
    // Null while no help window exists.
    return janela();
}

void SetSistemaAjuda(std::function<void(int)> instalado)
{
    sistema() = std::move(instalado);
}

void AbrirAjuda(int contexto)
{
    // Without an installed handler the request is dropped silently.
    if (sistema())
        sistema()(contexto);
}
