#pragma once

// What the MDF-e tool dialogs (events, numbering, queries) share: the
// operator's rights check, the "Configurações" group's texts, the wait while
// the authority is contacted and the plain success message.

#include <QString>

#include <functional>
#include <memory>

namespace ui {
class IStatusWindow;
}

enum class TDireitoMDFe { Acessar, Incluir, Alterar, Excluir, Consultar, Imprimir };

// True when the logged operator has that right on the permission key; false
// while nobody is logged on.
bool TemDireito(const QString &chave, TDireitoMDFe direito);
// Raises uTypes::ESecurityPolicyError with the message unless TemDireito.
void ExigirDireito(const QString &chave,
                   TDireitoMDFe direito,
                   const QString &mensagem = QStringLiteral("Acesso negado"));
// The logged operator is the master operator (code 0).
bool UsuarioMestreLogado();

class QLabel;

// Fills the values of the "Configurações" group from the settings row as
// stored now: "Produção" for MDF-e environment 1, else "Homologação"; the
// station's schema folder; the settings row's state of the authority; the
// station's certificate serial.
void MostrarConfiguracoesMDFe(QLabel *ambiente,
                              QLabel *pastaSchemas,
                              QLabel *ufSefaz,
                              QLabel *numSerieCert);

// The hourglass and the status window "Aguarde... Contatando WebService da
// SEFAZ" for the scope's life; both go away however the scope ends.
class TContatoSefaz
{
public:
    TContatoSefaz();
    ~TContatoSefaz();
    TContatoSefaz(const TContatoSefaz &) = delete;
    TContatoSefaz &operator=(const TContatoSefaz &) = delete;

private:
    std::unique_ptr<ui::IStatusWindow> m_status;
};

// A plain message box captioned with the application's title.
void MensagemSimples(const QString &texto);

class TSequencias;

// Runs the work on the number service in a short session of its own
// (read committed, no wait) that commits when the work ends and rolls back
// when it raises; the error is raised again.
void EmSessaoSequencias(const std::function<void(TSequencias &)> &trabalho);
// The number with leading zeros to that many digits; a negative number as
// it is.
QString NumeroComZeros(qint64 numero, int digitos);

class TkxEdit;

// The numbering dialogs' "+" and "-": the field's number moved by the step
// and shown with that many digits.
void SomarAoCampo(TkxEdit *campo, int passo, int digitos);
// A "+" or "-" key typed while the field has the focus does the same and is
// consumed (key becomes 0).
void TeclaSomarAoCampo(TkxEdit *campo, int &key, int digitos);

class QWidget;
class TShape;
class TkxGradient;
class TkxLabel;

// The look of the tool dialogs' header: a white band, a shadowed bold title
// on it, and the green strip down the left of the panel below.
void PintarCabecalhoMDFe(TShape *quadro, TkxLabel *titulo, TkxGradient *lateral);
// A read-only field on the button-face background.
void SomenteLeituraCinza(QWidget *campo);
