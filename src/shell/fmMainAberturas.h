#pragma once

// What the main window opens that other units build: the one table where
// those forms are plugged in. The main window knows none of their classes;
// it calls the entry of the table for a menu item or favourites link. An
// empty entry opens nothing: the item stays in the menu, enabled or not by
// the operator's rights as always, until its form is plugged in.
//
// Plugging a form in: fill its entry in PreencherAberturasMain
// (fmMainAberturas.cpp), the only place that includes the forms' headers:
//
//     aberturas.CadVeiculos = [](QMdiArea *area) -> QWidget * {
//         return TfrmToolBarForm::Create<TfrmCadVeiculos>(area);
//     };
//     aberturas.ShowMdfeStatusDialog = [] { ShowMdfeStatusDialog(); };
//
// Child forms (the child-form table of the favourites, by link kind) are
// made inside the main window's document area and returned; the main window
// shows and activates them. Dialogs run modally; their errors reach the
// application's error handler. The main window checks the rights the
// emission form checks before opening the cancellation dialog (deletion on
// "CANCELAR_MDFE") and the numbering dialog (access on "ALT_NUM_MDFE");
// dialogs that cancel, close or add a driver check their own operation's
// right as the emission form does.

#include <QString>

#include <array>
#include <functional>

class QMdiArea;
class QWidget;

// The link kinds of the child-form table.
enum TFormularioFilho {
    ffCadProprietarioVeiculo = 0, // TfrmCadProprietarioVeiculo
    ffEmiManifestoDocFiscal = 1,  // TfrmEmiManifestoDocFiscal
    ffCadVeiculos = 2,            // TfrmCadVeiculos
    ffCadSeguradora = 3,          // TfrmCadSeguradora
    ffCadCondutorVeiculo = 4,     // TfrmCadCondutorVeiculo
};

struct TAberturasMain
{
    // Makes a child form in the area and returns it (null: nothing opened).
    using TCriarFilho = std::function<QWidget *(QMdiArea *area)>;

    // The child-form table, by TFormularioFilho; the register actions of
    // the "Cadastro" menu and the favourites links open these.
    std::array<TCriarFilho, 5> Formularios;

    // "Arquivo" > "Configuração da Impressora p/ Relatórios".
    std::function<void()> ShowPrinterConfigurationDialog;
    // "Arquivo" > "Configurações" (F10), with the settings text
    // "ExibirAbaFaturamento=True".
    std::function<void(const QString &settings)> ShowConfigurationDialog;
    // "Cadastro" > "Alterar numeração MDF-e".
    std::function<void()> ShowMdfeNumberingDialog;
    // "Cadastro" > "Alterar numeração do Lote", with the MDF-e model "58".
    std::function<void(const QString &modelo)> ShowBatchNumberingDialog;
    // "Consultas" > "Consulta MDF-e's não encerrados" and its link.
    std::function<void()> ShowOpenMdfeList;
    // "Consultas" > "Consultar status MDF-e".
    std::function<void()> ShowMdfeStatusDialog;
    // The link "Cancelamento de MDF-e": TfrmDlgCancMDFe.Execute with an
    // empty key and protocol.
    std::function<void(const QString &chave, const QString &protocolo)> CancelamentoMDFe;
    // "Ajuda" > "Sobre o Sistema...": the about box of the settings' theme,
    // modal.
    std::function<void(int tema)> SobreSistema;
};

// The table the main window reads, filled on first use by
// PreencherAberturasMain. Tests may change entries and put it back with
// RestaurarAberturasMain.
TAberturasMain &AberturasMain();
void RestaurarAberturasMain();
// Plugs in every form that exists (fmMainAberturas.cpp).
void PreencherAberturasMain(TAberturasMain &aberturas);
