#pragma once

// "Configuração de Impressoras": for each of the 19 printing purposes of the
// workstation, the printer that prints it and how. The settings of a purpose
// are one section of the station file, read and written through the
// printer-settings objects of the station settings (TLocalConfig).
//
// Choosing a purpose lays the frame out (simple purposes keep the generic
// driver on the spooler, with only the printer and the preview editable)
// and fills it from the purpose's settings. The user's changes are kept per
// purpose while the dialog is open and reach the file only on OK, after the
// copies (1 to 3) and the lines to feed (0 to 20) were checked, so a refused
// value is never stored and Cancel leaves the file as it was.

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <QString>

#include <map>
#include <memory>

namespace Ui {
class frmDlgConfigImpressoras;
}

class QComboBox;
class QLabel;
class TfmeConfigImpressora;

// The item texts of cboFinalidade, in order (three of them end in blanks).
QStringList FinalidadesImpressora();
// Whether the purpose at that index keeps only the printer and the preview.
bool FinalidadeImpressoraSimples(int finalidade);

class TfrmDlgConfigImpressoras : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgConfigImpressoras(QWidget *parent = nullptr);
    ~TfrmDlgConfigImpressoras() override;

    QLabel *lblFinalidade = nullptr;
    QComboBox *cboFinalidade = nullptr;
    QLabel *lblImpressora = nullptr;
    TfmeConfigImpressora *fmeImpressora = nullptr;
    QLabel *lblAviso = nullptr;

    void cboFinalidadeChange();
    void btnOkClick();

protected:
    void FormCreate() override;

private:
    // What the frame shows for one purpose, as it will be stored.
    struct TValores
    {
        QString nome;
        int modelo = 0; // item index of the model list
        int tipoComunicacao = 0;
        QString velocidade;
        QString porta;
        int linhas = 0;
        bool guilhotina = false;
        bool preVisualizar = false;
        int vias = 0;
    };

    void AjustarFinalidade();
    void CarregarConfiguracao();
    void SalvarConfiguracao();
    void ConfiguracaoAlterada(QObject *sender);
    TValores LerArquivo(int finalidade) const;
    TValores LerFrame() const;
    void MostrarNoFrame(int finalidade, const TValores &valores);
    void Gravar(int finalidade, const TValores &valores) const;
    static void Validar(const TValores &valores);

    std::unique_ptr<Ui::frmDlgConfigImpressoras> ui;
    bool m_carregando = false;
    std::map<int, TValores> m_alterados;
};

// Creates the dialog without owner, shows it modally and frees it.
void ShowPrinterConfigurationDialog();
