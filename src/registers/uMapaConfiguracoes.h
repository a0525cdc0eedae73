#pragma once

// The settings map of the configuration dialog: for every control that holds
// a setting, where the value is stored (a column of the settings row TABPARAM,
// its e-mail and NFC-e columns included, or a key of the station file), the
// stored type, the default of a station key and the conversion between what
// the control shows and what is stored. One table drives the dialog's load,
// its save and the map's test.
//
// Columns are read and written through the open settings row (TConfig's
// Tab_Param, which must be in edit state for a save), with its conventions:
// NULL reads as False, 0, 0.0 or the empty text. Station keys go through the
// station settings (TLocalConfig) by their dotted names.
//
// Text controls take at most what their column holds (the column's size; a
// station value up to 2047 characters), so nothing typed is cut when stored.

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TConfig;
class TkxCustomEdit;
class TLocalConfig;

namespace mapaconfig {

enum class TOrigem {
    Coluna,  // a column of the settings row
    Estacao, // a key of the station file, "Section.Key"
};

enum class TTipo { Booleano, Inteiro, Real, Texto, Variante };

enum class TConversao {
    Marcado,   // check box: checked state
    Inteiro,   // edit: its integer value
    Real,      // edit: its floating value
    Texto,     // edit or memo: the text as it stands
    Indice,    // combo: entry index + deslocamento (nothing selected is -1 + deslocamento)
    Chave,     // combo: the key kept with the entry (nothing selected is Null)
    // Conversions with rules of their own, named after what they convert.
    MarcadoCliente,      // shows checked also for the customisation codes of TConfig's reader
    SomenteLeitura,      // shown, never written
    ApenasPositivo,      // shown and written only when above 0
    QtdeDigCodProduto,   // written through the guarded setter, only when changed
    LetraTiposDoc,       // one letter of ATiposDoc per check box (padrao holds the letter)
    ProdutosPorReferencia, // cboLocalizarProdutosPor and LREFERENCIAOUCODIGO
    ProdutosPorCodBarras,  // cboLocalizarProdutosPor and Dispositivos.UsarCodBarras
    UF,                  // state combo: the abbreviation
    TipoNota,            // id kept with the entry; entry 0 or none stores padrao
    ContaBxAuto,         // id kept with the entry; entry 0 or none stores Null
    Frete,               // entries 0-2 as their index, "Sem Frete" as 9
    TipoAtlzPreco,       // "M" entry 0, "D" entry 1
    VersaoLayoutMFe,     // "0.07", "0.08", "0.09"; none stores an empty text
    LayoutNfe,           // entry index + 5 through the layout accessors
    LayoutMdfe,          // entry index + 3 through the layout accessors
    CodIdentServidorFotos, // index; 0 while the shared photo server is on
    AgenteCobranca,      // code 1 or more with the agent's name; a cleared code keeps the stored one
    FornecedorDaeSt,     // code above 0 with the supplier's name; written as a 64-bit value
    VendedorOnline,      // Null when blank, else the code; the name through the exit lookup
    ModeloImpressao,     // print model through TConfig's model accessors (column or station key)
};

// When a row is written by OK.
enum class TPasso {
    ContasEmail, // first, posted and applied on their own
    Linha,       // the rest of the settings row
    Estacao,     // after the row, in the order of the station writes
};

struct TItemMapa
{
    QString controle;
    TOrigem origem;
    QString chave; // column name or dotted station key
    TTipo tipo;
    QVariant padrao; // station default; special meanings for some conversions
    TConversao conversao;
    int deslocamento = 0;
    TPasso passo = TPasso::Linha;
    int ordem = 0; // position among the station writes
};

// The table, built afresh (defaults such as the program folder and the
// customisation code are taken at that moment).
std::vector<TItemMapa> Mapa();

// What the dialog supplies to the conversions that look things up.
struct TConsultas
{
    std::function<QString(int)> nomeAgenteCobranca;    // empty when not found
    std::function<QString(qint64)> nomeFornecedor;     // empty when not found
    std::function<void()> buscarVendedorOnline;        // the seller code field's exit lookup
};

// A station write deferred until the settings row is committed.
struct TGravacaoEstacao
{
    int ordem = 0;
    QString chave;
    QVariant valor;
    TTipo tipo = TTipo::Texto;
};

class TMapaConfiguracoes
{
public:
    TMapaConfiguracoes(QWidget *raiz, TConfig &config, TLocalConfig &local, TConsultas consultas);

    const std::vector<TItemMapa> &Itens() const { return m_itens; }

    // Fills every control from the stored values and sets the text limits.
    void Carregar();
    // Writes the rows of one pass of the settings row into the row buffer
    // (in edit state). Station keys of the print models are not written here:
    // they are returned for the caller to write once the row is committed.
    void SalvarLinha(TPasso passo, std::vector<TGravacaoEstacao> &estacao);
    // The station rows as they will be written, in their order.
    std::vector<TGravacaoEstacao> ValoresEstacao() const;
    // Writes station values (in the given order).
    void GravarEstacao(const std::vector<TGravacaoEstacao> &valores);

    // The value a row's control stands for, as it would be stored; none when
    // the row keeps what is stored (a cleared agent code, an inventory of 0,
    // a print model the list does not show, a read-only field ...).
    std::optional<QVariant> ValorDoControle(const TItemMapa &item) const;
    // The stored value of a row, as the load reads it.
    QVariant ValorArmazenado(const TItemMapa &item) const;
    QWidget *Controle(const QString &nome) const;

private:
    void CarregarItem(const TItemMapa &item);
    void SalvarItem(const TItemMapa &item, std::vector<TGravacaoEstacao> &estacao);
    void LimitarTexto(const TItemMapa &item, QWidget *controle);
    void Escrever(const TItemMapa &item, const QVariant &valor);
    // A code of 1 or more with the name found for it; below 1 clears the code.
    void CarregarCodigoComNome(TkxCustomEdit *edit, qint64 codigo, const QString &campoNome,
                               const std::function<QString(qint64)> &nome);
    QString TiposDocMarcados() const;
    struct TModelo;
    static const TModelo *Modelo(const QString &coluna);

    QWidget *m_raiz;
    TConfig &m_config;
    TLocalConfig &m_local;
    TConsultas m_consultas;
    std::vector<TItemMapa> m_itens;
};

} // namespace mapaconfig
