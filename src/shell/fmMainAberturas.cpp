/*
 * Builds and holds the one table through which the main window opens forms and dialogs without
 * including their headers. AberturasMain creates the table on its first call and fills it through
 * PreencherAberturasMain. RestaurarAberturasMain drops the table, so the next call refills it with
 * these defaults and any entry a test replaced is undone. Each entry is a small lambda that
 * forwards to a form's opener or a dialog's entry point, and the same filling step also wires the
 * emission form's event dialogs.
 */
#include "src/shell/fmMainAberturas.h"

#include "src/controls/fmToolBarForm.h"
#include "src/registers/fmCadCondutorVeiculo.h"
#include "src/registers/fmCadProprietarioVeiculo.h"
#include "src/registers/fmCadSeguradora.h"
#include "src/registers/fmCadVeiculos.h"
#include "src/registers/fmDlgConfigImpressoras.h"
#include "src/registers/fmDlgConfiguracoes.h"
#include "src/registers/fmDlgSobreSistemaAuto.h"
#include "src/shell/fmDlgAlterarNumeracaoLote.h"
#include "src/shell/fmDlgAlterarNumeracaoMDFe.h"
#include "src/shell/fmDlgCancMDFe.h"
#include "src/shell/fmDlgConStatusMDFe.h"
#include "src/shell/fmDlgConsultarNaoEncerrados.h"
#include "src/shell/fmDlgEncerramento.h"
#include "src/shell/fmDlgIncCondutor.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"

#include <memory>

namespace {

std::unique_ptr<TAberturasMain> &tabela()
{
    // A function-local static, so the table is built on first need rather than at static
    // initialisation, and the three functions here share one pointer.
    static std::unique_ptr<TAberturasMain> aberturas;
    return aberturas;
}

} // namespace

TAberturasMain &AberturasMain()
{
    // The pointer is null on first use or after RestaurarAberturasMain; the new table is filled
    // before its reference is returned, so callers never see it with empty default entries.
    if (!tabela()) {
        tabela() = std::make_unique<TAberturasMain>();
        PreencherAberturasMain(*tabela());
    }
    return *tabela();
}

void RestaurarAberturasMain()
{
    tabela().reset();
}

void PreencherAberturasMain(TAberturasMain &aberturas)
{
    // Entries are indexed by TFormularioFilho; each register opens through its own Abrir, which
    // makes the form in the given area.
    aberturas.Formularios[ffCadProprietarioVeiculo] = [](QMdiArea *area) -> QWidget * {
        return TfrmCadProprietarioVeiculo::Abrir(area);
    };
    // The emission form is made through the generic toolbar-form factory instead of an Abrir of
    // its own.
    aberturas.Formularios[ffEmiManifestoDocFiscal] = [](QMdiArea *area) -> QWidget * {
        return TfrmToolBarForm::Create<TfrmEmiManifestoDocFiscal>(area);
    };
    aberturas.Formularios[ffCadVeiculos] = [](QMdiArea *area) -> QWidget * {
        return TfrmCadVeiculos::Abrir(area);
    };
    aberturas.Formularios[ffCadSeguradora] = [](QMdiArea *area) -> QWidget * {
        return TfrmCadSeguradora::Abrir(area);
    };
    aberturas.Formularios[ffCadCondutorVeiculo] = [](QMdiArea *area) -> QWidget * {
        return TfrmCadCondutorVeiculo::Abrir(area);
    };

    aberturas.ShowPrinterConfigurationDialog = [] { ShowPrinterConfigurationDialog(); };
    aberturas.ShowConfigurationDialog = [](const QString &settings) {
        ShowConfigurationDialog(settings);
    };
    aberturas.ShowMdfeNumberingDialog = [] { ShowMdfeNumberingDialog(); };
    aberturas.ShowBatchNumberingDialog = [](const QString &modelo) {
        ShowBatchNumberingDialog(modelo);
    };
    aberturas.ShowOpenMdfeList = [] { ShowOpenMdfeList(); };
    aberturas.ShowMdfeStatusDialog = [] { ShowMdfeStatusDialog(); };
    aberturas.CancelamentoMDFe = [](const QString &chave, const QString &protocolo) {
        TfrmDlgCancMDFe::Execute(chave, protocolo);
    };
    aberturas.SobreSistema = [](int tema) { MostrarSobreSistema(tema); };

    // The emission form's event actions open the same dialogs.
    TDialogosEventoMDFe &eventos = TfrmEmiManifestoDocFiscal::DialogosEvento();
    eventos.Cancelamento = [](const QString &chave, const QString &protocolo) {
        TfrmDlgCancMDFe::Execute(chave, protocolo);
    };
    eventos.Encerramento = [](const QString &chave, const QString &protocolo, const QVariant &uf) {
        // The closing dialog gets an empty QVariant as its fourth argument.
        TfrmDlgEncerramento::Execute(chave, protocolo, uf, QVariant());
    };
    eventos.IncCondutor = [](const QString &chave) { TfrmDlgIncCondutor::Execute(chave); };
}
