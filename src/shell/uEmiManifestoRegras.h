#pragma once

// The emission form's decisions, free of widgets: which of its actions are
// offered for the manifest shown, what each operation requires of the
// operator's rights, the colours of the status and series fields, the
// control each focus key reaches on each page, the search F3 opens in a
// grid, how a typed number and series become the document to open, and what
// a pasted manifest leaves behind.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class TPermissoes;

// What the rules read of the manifest the form shows.
struct TSituacaoManifesto
{
    bool aberto = false;   // the manifest data set is open
    bool vazio = true;     // no manifest is shown
    bool pendente = false; // edits not yet stored (being edited, or a change log)
    bool ocupado = false;  // a long operation of the form is running
    QString status;        // "A", "E", "X", "F", "C"
    QString chave;         // the access key
    QDateTime dhEmissao;   // null when never issued
};

// What the form offers besides the base form's record actions.
struct TAcoesManifesto
{
    bool Enviar = false;
    bool Encerrar = false;
    bool IncCondutor = false;
    bool Cancelar = false;
    // Deletion is further limited to manifests that were never issued.
    bool ExcluirPermitido = false;
    bool operator==(const TAcoesManifesto &) const = default;
};

// Sending for an open manifest ("A") without a key; closing and adding a
// driver for an issued one ("E", "X") with a key; cancelling for an issued
// one within 24 whole hours of its emission. Nothing while the manifest has
// unsaved edits or an operation runs. Deletion only for a manifest in "A".
TAcoesManifesto AcoesDoManifesto(const TSituacaoManifesto &situacao, const QDateTime &agora);

// An issued ("E"), contingency ("X"), cancelled ("C") or closed ("F")
// manifest is the authority's record: the form shows it read-only.
bool ManifestoSomenteLeitura(const QString &status);
// Whole hours from the emission to now are fewer than 24.
bool DentroDoPrazoDeCancelamento(const QDateTime &dhEmissao, const QDateTime &agora);

// --- rights -----------------------------------------------------------------------------------

enum class TOperacaoManifesto {
    Incluir,              // new manifest
    Alterar,              // save an existing manifest
    Excluir,              // delete
    Consultar,            // open by number, manifest search
    Enviar,               // send
    Imprimir,             // print
    Encerrar,             // close
    Cancelar,             // cancel
    IncluirCondutor,      // add a driver
    PesquisarVeiculo,     // traction or trailer search
    PesquisarCondutor,    // driver search
    PesquisarDocumento,   // linked-document search (sales and purchase notes)
    PesquisarSeguradora,  // insurer search
};

// Whether the operator's rights allow the operation (no rights: nothing).
bool PodeExecutar(const TPermissoes *permissoes, TOperacaoManifesto operacao);
// Raises uTypes::ESecurityPolicyError "Acesso negado" when not allowed.
void ExigirDireito(const TPermissoes *permissoes, TOperacaoManifesto operacao);

// --- colours ---------------------------------------------------------------------------------

// Packed 0x00BBGGRR colours: "C" light red, "A" light blue, any other
// status light green.
quint32 CorDoStatus(const QString &status);
// White while the series can be typed, silver otherwise.
quint32 CorDaSerie(bool habilitada);

// --- keys --------------------------------------------------------------------------------------

// Pages of the form, in tab order.
enum TPaginaManifesto { pgPercurso, pgRodoviario, pgDocumentos, pgSeguro, pgTotais };

// The object name of the control F5 .. F11 (key 5 .. 11) focuses on the
// page; empty where the key does nothing.
QString AlvoDaTeclaDeFoco(int tecla, TPaginaManifesto pagina);

enum class TPesquisaGrade { Nenhuma, Reboque, Condutor, DocumentoVinculado };
// What F3 searches in a grid with that column selected.
TPesquisaGrade PesquisaDaGrade(const QString &grade, const QString &campo);

// --- opening by number -----------------------------------------------------------------------

struct TDocumentoDigitado
{
    QString documento; // "000000000"
    QString serie;     // "000"
};

// The number and series as typed. An empty number opens nothing (nullopt).
// The series must be a whole number from 0 to 999, else
// uAppCore::EValidationError "Informe a série do documento e tente novamente".
std::optional<TDocumentoDigitado> DocumentoDigitado(const QString &numero, const QString &serie);

// --- paste -----------------------------------------------------------------------------------

// The manifest columns a pasted manifest does not keep: its identity, its
// emission time and everything the authority gave it. Pasting sets status
// "A" and the new-manifest values of the others.
const QStringList &ColunasDescartadasAoColar();
// The same for the rows of the manifest's lists: what the authority gave them.
const QStringList &ColunasDescartadasAoColarNasListas();
