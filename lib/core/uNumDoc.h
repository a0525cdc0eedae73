#pragma once

// CPF and CNPJ numbers: check-digit tests and objects that validate, keep and
// format a number.

#include <QString>

#include <memory>

class INumDoc
{
public:
    virtual ~INumDoc() = default;

    virtual bool NumeroValido() const = 0;
    virtual QString Formatado() const = 0;
    virtual QString GetNumero() const = 0;
    virtual void SetNumero(const QString &numero) = 0;
};

using INumDocPtr = std::shared_ptr<INumDoc>;

class TNumDocBase : public INumDoc
{
public:
    bool NumeroValido() const override;
    QString Formatado() const override;
    QString GetNumero() const override;
    // Keeps the digits and letters of the text (letters in upper case) and
    // stores them once they pass Validar(filtered, false); a failure leaves the
    // stored number as it was.
    void SetNumero(const QString &numero) override;

    // A blank text is no number: valid unless required. Any other text must
    // be a valid number.
    virtual bool IsValido(const QString &texto, bool requerido) const = 0;
    // IsValido, raising uAppCore::EValidationError when it is false.
    virtual void Validar(const QString &texto, bool requerido) const = 0;

protected:
    // Edit mask in the "mask;0;fill" form: literals inserted, '9' takes the
    // next character of the number, the fill character stands for missing ones.
    virtual QString Mascara() const = 0;

private:
    QString m_numero;
};

class TCPF : public TNumDocBase
{
public:
    bool IsValido(const QString &texto, bool requerido) const override;
    void Validar(const QString &texto, bool requerido) const override;

    // Same length, '9' matches any digit, every other mask character itself.
    static bool ConfereMascara(const QString &texto, const QString &mascara);
    // Digit times weight read from the right (weights 2..11, then 2 again),
    // skipping "-", "." and "/".
    static int SomaPonderada(const QString &texto);
    static QChar DigitoVerificador(int soma);

protected:
    QString Mascara() const override;
};

class TCNPJ : public TNumDocBase
{
public:
    // The alphanumeric form: base positions may hold letters A-Z.
    bool IsValido(const QString &texto, bool requerido) const override;
    void Validar(const QString &texto, bool requerido) const override;

    // Character code minus 48 for '0'-'9' and 'A'-'Z' ('A' is 17); -1 otherwise.
    static int ValorCaractere(QChar c);

protected:
    QString Mascara() const override;
};
