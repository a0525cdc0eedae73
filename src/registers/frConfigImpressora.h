#pragma once

// The editing fields of one printer purpose: the printer model (generic
// driver or one of the thermal printers), serial or spooler communication,
// port and speed, the spooler printer, lines to feed, copies, the paper
// cutter and the preview. The printer dialog places it once and copies the
// settings of the chosen purpose in and out through the accessors.
//
// Model rules (cboModeloImpressoraChange, also run by SetModelo): a thermal
// model enables the serial settings, the lines and the cutter, unchecks the
// preview and sets one copy; the generic driver disables them, unchecks the
// serial communication and leaves only the preview. Every user change of a
// field calls the change handler while notifications are on; the layouts
// (simple, complete) and LimparCampos run with them off.

#include <QFrame>

#include <functional>
#include <memory>

namespace Ui {
class fmeConfigImpressora;
}

class QCheckBox;
class QComboBox;
class QRadioButton;
class TkxEdit;

class TfmeConfigImpressora : public QFrame
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TfmeConfigImpressora(QWidget *parent = nullptr);
    ~TfmeConfigImpressora() override;

    // The text of cboImpPadrao; setting selects the installed printer of
    // that name and keeps the selection when there is none.
    QString GetNomeImpPadrao() const;
    void SetNomeImpPadrao(const QString &value);
    // Item index of the model list (0 the generic driver); setting applies
    // the model rules.
    int GetModelo() const;
    void SetModelo(int value);
    // 0 while radSerial is checked, else 1.
    int GetTipoComunicacao() const;
    void SetTipoComunicacao(int value);
    // The combo's text (empty without a selection); setting selects the
    // equal item, or none.
    QString GetVelocidade() const;
    void SetVelocidade(const QString &value);
    QString GetPorta() const;
    void SetPorta(const QString &value);
    int GetQtdeLinhasAvancar() const;
    void SetQtdeLinhasAvancar(int value);
    int GetQtdeVias() const;
    void SetQtdeVias(int value);
    bool IsAtivarGuilhotina() const;
    void SetAtivarGuilhotina(bool value);
    bool IsPreVisualizar() const;
    void SetPreVisualizar(bool value);

    void SetOnAlteracao(TNotifyEvent handler) { m_onAlteracao = std::move(handler); }
    bool NotificacoesHabilitadas() const { return m_notificar; }

    // Generic driver on the spooler, fixed: only the printer and the preview
    // stay editable.
    void ConfigurarFinalidadeSimples();
    // The model rules for the current model; model and spooler editable.
    void ConfigurarFinalidadeCompleta();
    // Generic model (without its rules), spooler, no port or speed, no lines,
    // cutter and preview off; the printer and the copies stay.
    void LimparCampos();

    // The names of the print system's printers go into cboImpPadrao; lines
    // become 3, the cutter is checked and the complete layout applied.
    void Loaded();

    QComboBox *cboModeloImpressora() const;
    QRadioButton *radSerial() const;
    QRadioButton *radSpooler() const;
    QComboBox *cboPortaSerial() const;
    QComboBox *cboBaudRateImpressora() const;
    QComboBox *cboImpPadrao() const;
    TkxEdit *edtQtdeLinhasAvancar() const;
    TkxEdit *edtQtdeVias() const;
    QCheckBox *chkAtivarGuilhotina() const;
    QCheckBox *chkPreVisualizar() const;

private:
    void cboModeloImpressoraChange();
    void cboPortaSerialChange();
    void radSerialClick();
    void AplicarRegrasModelo();
    void Notificar();
    // Runs a layout with the notifications off, switching them on again also
    // when it fails.
    template<class Work>
    void SemNotificar(Work &&work);

    std::unique_ptr<Ui::fmeConfigImpressora> ui;
    TNotifyEvent m_onAlteracao;
    bool m_notificar = true;
};
