/*
 * Wires each field's change signal to a handler that ends in Notificar, and a model change first
 * re-applies the model rules in AplicarRegrasModelo. The m_notificar flag gates the owner's
 * callback. SemNotificar and AplicarRegrasModelo switch it off while they set fields by code, so
 * the signals those changes raise reach Notificar and are dropped. Loaded sets the defaults, and
 * the owner then picks a layout and copies values through the accessors.
 */
#include "src/registers/frConfigImpressora.h"

#include "platform/print/PrintSystem.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"

#include "ui_frConfigImpressora.h"

namespace {

// findText gives -1 when no item matches exactly, and index -1 leaves the combo with no selection,
// so an unknown value clears the old selection instead of keeping it.
void selecionarTexto(QComboBox *combo, const QString &value)
{
    combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly));
}

} // namespace

TfmeConfigImpressora::TfmeConfigImpressora(QWidget *parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::fmeConfigImpressora>())
{
    ui->setupUi(this);
    for (TkxEdit *edit : {ui->edtQtdeLinhasAvancar, ui->edtQtdeVias}) {
        edit->SetEditStyle(esInteger);
        edit->SetAlignment(taRightJustify);
    }
    // Serial and spooler are two independent switches here: the generic
    // model unchecks the serial one without checking the other.
    ui->radSerial->setAutoExclusive(false);
    ui->radSpooler->setAutoExclusive(false);

    // A model change re-runs the model rules, which end in a single notification. The other combos
    // and both edits notify directly.
    connect(ui->cboModeloImpressora, &QComboBox::currentIndexChanged, this,
            ui::guarded([this] { cboModeloImpressoraChange(); }));
    for (QComboBox *combo : {ui->cboImpPadrao, ui->cboPortaSerial, ui->cboBaudRateImpressora})
        connect(combo, &QComboBox::currentIndexChanged, this,
                ui::guarded([this] { cboPortaSerialChange(); }));
    for (TkxEdit *edit : {ui->edtQtdeLinhasAvancar, ui->edtQtdeVias})
        connect(edit, &QLineEdit::textChanged, this,
                ui::guarded([this] { cboPortaSerialChange(); }));
    // With auto-exclusion off, checking serial has to uncheck spooler by hand. clicked comes from
    // user clicks, not from setChecked, so setters that check these buttons never run these
    // handlers.
    connect(ui->radSerial, &QAbstractButton::clicked, this, ui::guarded([this] {
                if (ui->radSerial->isChecked())
                    ui->radSpooler->setChecked(false);
                radSerialClick();
            }));
    // A click that leaves spooler unchecked is undone at once. Spooler is turned off by the serial
    // click or by code, never by its own click.
    connect(ui->radSpooler, &QAbstractButton::clicked, this, ui::guarded([this] {
                if (ui->radSpooler->isChecked())
                    ui->radSerial->setChecked(false);
                else
                    ui->radSpooler->setChecked(true);
                radSerialClick();
            }));
    for (QCheckBox *check : {ui->chkAtivarGuilhotina, ui->chkPreVisualizar})
        connect(check, &QAbstractButton::clicked, this, ui::guarded([this] { radSerialClick(); }));

    Loaded();
}

TfmeConfigImpressora::~TfmeConfigImpressora() = default;

void TfmeConfigImpressora::Loaded()
{
    // Clearing and refilling cboImpPadrao emits currentIndexChanged, which calls Notificar.
    // Running it inside SemNotificar drops those calls.
    SemNotificar([this] {
        ui->cboImpPadrao->clear();
        ui->cboImpPadrao->addItems(platform::print::printSystem().printerNames());
        ui->edtQtdeLinhasAvancar->SetAsInteger(3);
        ui->chkAtivarGuilhotina->setChecked(true);
    });
    // The complete layout applies the model rules for whatever model index the form starts with.
    ConfigurarFinalidadeCompleta();
}

template<class Work>
void TfmeConfigImpressora::SemNotificar(Work &&work)
{
    // The flag goes back to true, not to its earlier value, on both the normal and the exception
    // path. A nested call therefore switches notifications on for the rest of the outer block.
    m_notificar = false;
    try {
        work();
    } catch (...) {
        m_notificar = true;
        throw;
    }
    m_notificar = true;
}

void TfmeConfigImpressora::Notificar()
{
    if (m_notificar && m_onAlteracao)
        m_onAlteracao(this);
}

void TfmeConfigImpressora::cboModeloImpressoraChange()
{
    AplicarRegrasModelo();
}

void TfmeConfigImpressora::cboPortaSerialChange()
{
    Notificar();
}

void TfmeConfigImpressora::radSerialClick()
{
    Notificar();
}

void TfmeConfigImpressora::AplicarRegrasModelo()
{
    // Index 0 is the generic driver, any higher index is a thermal model, and -1 (no selection)
    // counts as generic. For index 2, the six serial, line and cutter widgets are enabled, preview
    // is disabled and unchecked, and copies are enabled and set to 1.
    const bool termica = ui->cboModeloImpressora->currentIndex() > 0;
    // The copies are fixed for the generic driver; the thermal printers
    // take them below. Changing the fields here must not notify once per
    // field: the one notification of the rule comes at the end.
    const bool anterior = m_notificar;
    m_notificar = false;
    ui->edtQtdeVias->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->edtQtdeLinhasAvancar),
                       static_cast<QWidget *>(ui->lblQtdeLinhasAvancar),
                       static_cast<QWidget *>(ui->chkAtivarGuilhotina),
                       static_cast<QWidget *>(ui->radSerial),
                       static_cast<QWidget *>(ui->cboPortaSerial),
                       static_cast<QWidget *>(ui->cboBaudRateImpressora)})
        w->setEnabled(termica);
    // Only serial is unchecked and spooler is not checked, so a generic model can end with neither
    // button checked. GetTipoComunicacao then reports 1.
    if (!termica)
        ui->radSerial->setChecked(false);
    ui->chkPreVisualizar->setEnabled(!termica);
    if (termica) {
        ui->chkPreVisualizar->setChecked(false);
        ui->edtQtdeVias->setEnabled(true);
        ui->edtQtdeVias->SetAsInteger(1);
    }
    m_notificar = anterior;
    Notificar();
}

void TfmeConfigImpressora::ConfigurarFinalidadeSimples()
{
    SemNotificar([this] {
        SetModelo(0);
        ui->cboModeloImpressora->setEnabled(false);
        ui->radSerial->setChecked(false);
        ui->radSpooler->setChecked(true);
        ui->radSpooler->setEnabled(false);
        ui->chkAtivarGuilhotina->setChecked(false);
    });
}

void TfmeConfigImpressora::ConfigurarFinalidadeCompleta()
{
    SemNotificar([this] {
        AplicarRegrasModelo();
        ui->cboModeloImpressora->setEnabled(true);
        ui->radSpooler->setEnabled(true);
    });
}

void TfmeConfigImpressora::LimparCampos()
{
    SemNotificar([this] {
        {
            // Blocking the combo's signals keeps cboModeloImpressoraChange from running. The
            // generic rules are therefore not applied, and the enabled states left by the last
            // layout or model stay as they were.
            const QSignalBlocker bloqueio(ui->cboModeloImpressora);
            ui->cboModeloImpressora->setCurrentIndex(0);
        }
        ui->radSerial->setChecked(false);
        ui->radSpooler->setChecked(true);
        ui->cboPortaSerial->setCurrentIndex(-1);
        ui->cboBaudRateImpressora->setCurrentIndex(-1);
        ui->edtQtdeLinhasAvancar->SetAsInteger(0);
        ui->chkAtivarGuilhotina->setChecked(false);
        ui->chkPreVisualizar->setChecked(false);
    });
}

QString TfmeConfigImpressora::GetNomeImpPadrao() const
{
    return ui->cboImpPadrao->currentText();
}

void TfmeConfigImpressora::SetNomeImpPadrao(const QString &value)
{
    const int index = ui->cboImpPadrao->findText(value, Qt::MatchExactly);
    if (index >= 0)
        ui->cboImpPadrao->setCurrentIndex(index);
}

int TfmeConfigImpressora::GetModelo() const
{
    return ui->cboModeloImpressora->currentIndex();
}

void TfmeConfigImpressora::SetModelo(int value)
{
    {
        // The signal is blocked so the rules run exactly once, through the call below, even when
        // the index is unchanged and no signal would fire. Unblocked, a changed index would apply
        // them and notify twice.
        const QSignalBlocker bloqueio(ui->cboModeloImpressora);
        ui->cboModeloImpressora->setCurrentIndex(value);
    }
    AplicarRegrasModelo();
}

int TfmeConfigImpressora::GetTipoComunicacao() const
{
    return ui->radSerial->isChecked() ? 0 : 1;
}

void TfmeConfigImpressora::SetTipoComunicacao(int value)
{
    // Values other than 0 and 1 change nothing. setChecked emits no clicked, so no click handler
    // runs and nothing is notified.
    if (value == 0) {
        ui->radSerial->setChecked(true);
        ui->radSpooler->setChecked(false);
    } else if (value == 1) {
        ui->radSpooler->setChecked(true);
        ui->radSerial->setChecked(false);
    }
}

QString TfmeConfigImpressora::GetVelocidade() const
{
    return ui->cboBaudRateImpressora->currentText();
}

void TfmeConfigImpressora::SetVelocidade(const QString &value)
{
    selecionarTexto(ui->cboBaudRateImpressora, value);
}

QString TfmeConfigImpressora::GetPorta() const
{
    return ui->cboPortaSerial->currentText();
}

void TfmeConfigImpressora::SetPorta(const QString &value)
{
    selecionarTexto(ui->cboPortaSerial, value);
}

int TfmeConfigImpressora::GetQtdeLinhasAvancar() const
{
    return int(ui->edtQtdeLinhasAvancar->GetAsInteger());
}

void TfmeConfigImpressora::SetQtdeLinhasAvancar(int value)
{
    ui->edtQtdeLinhasAvancar->SetAsInteger(value);
}

int TfmeConfigImpressora::GetQtdeVias() const
{
    return int(ui->edtQtdeVias->GetAsInteger());
}

void TfmeConfigImpressora::SetQtdeVias(int value)
{
    ui->edtQtdeVias->SetAsInteger(value);
}

bool TfmeConfigImpressora::IsAtivarGuilhotina() const
{
    return ui->chkAtivarGuilhotina->isChecked();
}

void TfmeConfigImpressora::SetAtivarGuilhotina(bool value)
{
    ui->chkAtivarGuilhotina->setChecked(value);
}

bool TfmeConfigImpressora::IsPreVisualizar() const
{
    return ui->chkPreVisualizar->isChecked();
}

void TfmeConfigImpressora::SetPreVisualizar(bool value)
{
    ui->chkPreVisualizar->setChecked(value);
}

// Changing a combo's index through these accessors still runs its handler, while setChecked on the
// buttons and boxes runs none.
QComboBox *TfmeConfigImpressora::cboModeloImpressora() const
{
    return ui->cboModeloImpressora;
}
QRadioButton *TfmeConfigImpressora::radSerial() const
{
    return ui->radSerial;
}
QRadioButton *TfmeConfigImpressora::radSpooler() const
{
    return ui->radSpooler;
}
QComboBox *TfmeConfigImpressora::cboPortaSerial() const
{
    return ui->cboPortaSerial;
}
QComboBox *TfmeConfigImpressora::cboBaudRateImpressora() const
{
    return ui->cboBaudRateImpressora;
}
QComboBox *TfmeConfigImpressora::cboImpPadrao() const
{
    return ui->cboImpPadrao;
}
TkxEdit *TfmeConfigImpressora::edtQtdeLinhasAvancar() const
{
    return ui->edtQtdeLinhasAvancar;
}
TkxEdit *TfmeConfigImpressora::edtQtdeVias() const
{
    return ui->edtQtdeVias;
}
QCheckBox *TfmeConfigImpressora::chkAtivarGuilhotina() const
{
    return ui->chkAtivarGuilhotina;
}
QCheckBox *TfmeConfigImpressora::chkPreVisualizar() const
{
    return ui->chkPreVisualizar;
}
