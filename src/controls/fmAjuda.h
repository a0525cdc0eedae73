#pragma once

// The program's help: HTML pages in a folder beside the executable (help/,
// the application's help file), shown in a window of the program itself, so
// that a desk without a browser reads them too. The folder holds
// conteudo.html (the contents), indice.html (the index: one link per
// keyword) and one page per window; a help context names a page, or a
// section of one ("pesquisas.html#veiculos").
//
// The forms' and dialogs' Ajuda buttons ask the process-wide help system
// (SetSistemaAjuda, installed by the start-up) for their help context; the
// main window's Ajuda menu opens the contents and the index search.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;
class QToolButton;

// The help contexts of the program's windows.
enum TContextoAjuda : int {
    hcConteudo = 1,
    hcJanelaPrincipal = 10,
    hcEmissaoMDFe = 20,
    hcCadVeiculos = 30,
    hcCadProprietarios = 31,
    hcCadCondutores = 32,
    hcCadSeguradoras = 33,
    hcPesquisa = 40,
    hcPesquisaVeiculos = 41,
    hcPesquisaProprietarios = 42,
    hcPesquisaCondutores = 43,
    hcPesquisaSeguradoras = 44,
    hcPesquisaMDFe = 45,
    hcPesquisaNotas = 46,
    hcPesquisaFornecedores = 47,
    hcPesquisaVendedores = 48,
    hcPesquisaInventarios = 49,
    hcPesquisaAgentesCobranca = 50,
    hcPesquisaUsuarios = 51,
    hcAlteracaoSenha = 60,
    hcModoContingencia = 61,
    hcEscolhaCliente = 62,
    hcConfigImpressoras = 63,
    hcInformacoes = 64,
};

// The page of a help context, with its section when it has one; empty for a
// context the help does not know.
QString TopicoAjuda(int contexto);
// Every context that has a page.
QList<int> ContextosAjuda();

// The help window: the index with its search field on the left, the page on
// the right, and Conteúdo, Voltar and Avançar above.
class TfrmAjuda : public QWidget
{
    Q_OBJECT

public:
    // pasta: the help folder (with or without the trailing separator).
    explicit TfrmAjuda(const QString &pasta, QWidget *parent = nullptr);
    ~TfrmAjuda() override;

    QToolButton *btnConteudo = nullptr;
    QToolButton *btnVoltar = nullptr;
    QToolButton *btnAvancar = nullptr;
    QLineEdit *edtProcurar = nullptr;
    QListWidget *lstIndice = nullptr;
    QTextBrowser *txtTopico = nullptr;

    const QString &Pasta() const { return m_pasta; }
    // Shows a page of the folder ("pagina.html" or "pagina.html#secao").
    void MostrarPagina(const QString &topico);
    // The page shown ("pagina.html#secao" as asked for).
    QString PaginaAtual() const;
    // Puts the text into the search field: the index shows the keywords that
    // hold it (case and accents aside), the first one selected.
    void Procurar(const QString &texto);
    // The keywords the index shows now.
    QStringList Encontrados() const;

private:
    void CarregarIndice();
    void Filtrar(const QString &texto);
    void AbrirItem(QListWidgetItem *item);

    QString m_pasta;
};

// Raised with "Arquivo de ajuda não encontrado: <pasta>" when the folder has
// no contents page. Each shows the program's one help window (in front of a
// modal dialog when one is open) and returns it.
TfrmAjuda *MostrarAjudaConteudo(const QString &pasta);
// A context without a page shows the contents.
TfrmAjuda *MostrarAjudaTopico(const QString &pasta, int contexto);
TfrmAjuda *ProcurarAjuda(const QString &pasta, const QString &texto = QString());
// The help window while it is open, or null.
TfrmAjuda *JanelaAjuda();

// The process-wide help system: what an Ajuda button calls with its help
// context. Without one, the buttons do nothing.
void SetSistemaAjuda(std::function<void(int contexto)> sistema);
void AbrirAjuda(int contexto);
