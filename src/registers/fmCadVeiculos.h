#pragma once

// The vehicle register window ("Cadastro de veículos", rights key
// "VEICULOS"): plate, RENAVAM, state, kind (traction unit or trailer), wheel
// and body types, tare and capacities, and the owner when the vehicle is not
// the company's. The owner's code is typed or found with the owner search
// (its button or F3 in the code; consultation right of "VEICULO_PROP"), and
// the owner's name follows the code. A trailer keeps its wheel and body
// types without letting them change. Saving without a RENAVAM asks first.
//
//     TfrmCadVeiculos::Abrir(mdiArea);   // "Acesso negado" without access

#include "src/registers/fmCadMDFe.h"

class QLabel;
class QMdiArea;
class TkxDbValueCombobox;
class TVeiculos;

namespace platform::db {
class DataSource;
class Field;
} // namespace platform::db

namespace ui {
class DbEdit;
class DbLookupComboBox;
class DbRadioGroup;
} // namespace ui

class TfrmCadVeiculos : public TfrmCadMDFe
{
    Q_OBJECT

public:
    explicit TfrmCadVeiculos(QWidget *parent = nullptr);
    ~TfrmCadVeiculos() override;

    // Opens the register as a child window of the area.
    static TfrmCadVeiculos *Abrir(QMdiArea *area);

    QLabel *lblRenavam = nullptr;
    ui::DbEdit *edtRenavam = nullptr;
    QLabel *lblUF = nullptr;
    ui::DbLookupComboBox *lkEditUF = nullptr;
    ui::DbRadioGroup *rgTipoVeiculo = nullptr;
    QLabel *lblTipoRodado = nullptr;
    TkxDbValueCombobox *cboTipoRodado = nullptr;
    QLabel *lblTipoCarroceria = nullptr;
    TkxDbValueCombobox *cboTipoCarroceria = nullptr;
    QLabel *lblTara = nullptr;
    ui::DbEdit *edtTara = nullptr;
    QLabel *lblCapKG = nullptr;
    ui::DbEdit *edtCapKG = nullptr;
    QLabel *lblCapM3 = nullptr;
    ui::DbEdit *edtCapM3 = nullptr;
    QLabel *lblProprietario = nullptr;
    ui::DbEdit *edtCodigoProprietario = nullptr;
    QToolButton *spdFindProprietario = nullptr;
    ui::DbEdit *edtNomeProprietario = nullptr;

    TVeiculos *Veiculos() const;

    void FormCreate() override;
    // F3 in the owner's code runs the owner search.
    void FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift) override;
    void spdFindProprietarioClick();
    // The owner's name follows its code.
    void DSDadosDataChange(platform::db::Field *field);
    // The wheel and body types change only for a traction unit.
    void rgTipoVeiculoChange();

protected:
    std::shared_ptr<TCadastroMDFe> CriarCadastro() override;
    QString CampoDescricao() const override { return QStringLiteral("placa"); }
    // Without a RENAVAM: "O RENAVAM não informado deseja continuar mesmo
    // assim?".
    bool ConfirmarGravacao() override;
    [[noreturn]] void RegistroNaoEncontrado() override;
};
