#pragma once

// Web look-up of a Brazilian postal code (CEP) on a JSON service that serves
// "<base>/ws/<cep>/json".

#include <QString>

#include <memory>

class ICepInfo
{
public:
    virtual ~ICepInfo() = default;
    virtual QString GetBairro() const = 0;
    virtual QString GetLocalidade() const = 0;
    virtual QString GetIBGE() const = 0;
    virtual QString GetComplemento() const = 0;
    virtual QString GetLogradouro() const = 0;
    virtual QString GetUF() const = 0;
    virtual QString GetCEP() const = 0;
    virtual void SetBairro(const QString &value) = 0;
    virtual void SetLocalidade(const QString &value) = 0;
    virtual void SetIBGE(const QString &value) = 0;
    virtual void SetComplemento(const QString &value) = 0;
    virtual void SetLogradouro(const QString &value) = 0;
    virtual void SetUF(const QString &value) = 0;
    virtual void SetCEP(const QString &value) = 0;
};

class TCepInfo final : public ICepInfo
{
public:
    QString GetBairro() const override { return m_bairro; }
    QString GetLocalidade() const override { return m_localidade; }
    QString GetIBGE() const override { return m_ibge; }
    QString GetComplemento() const override { return m_complemento; }
    QString GetLogradouro() const override { return m_logradouro; }
    QString GetUF() const override { return m_uf; }
    QString GetCEP() const override { return m_cep; }
    void SetBairro(const QString &value) override { m_bairro = value; }
    void SetLocalidade(const QString &value) override { m_localidade = value; }
    void SetIBGE(const QString &value) override { m_ibge = value; }
    void SetComplemento(const QString &value) override { m_complemento = value; }
    void SetLogradouro(const QString &value) override { m_logradouro = value; }
    void SetUF(const QString &value) override { m_uf = value; }
    void SetCEP(const QString &value) override { m_cep = value; }

private:
    QString m_bairro;
    QString m_localidade;
    QString m_ibge;
    QString m_complemento;
    QString m_logradouro;
    QString m_uf;
    QString m_cep;
};

// Where the look-up goes and how long it waits.
struct TCepServico
{
    QString baseUrl = QStringLiteral("https://viacep.com.br");
    int connectTimeoutMs = 30000;
    int readTimeoutMs = 30000;
};

// The service every look-up uses (the station setting may replace the default).
TCepServico CepServico();
void SetCepServico(const TCepServico &servico);

// The address of the postal code, or null when the computer has no network
// connection (net::IsConnected), the service does not know the code, answers
// with a status below 400 other than 200, or answers 200 with a body that is
// no JSON object. Transport failures raise net::ENetworkError and error
// statuses net::EHttpProtocolError ("HTTP/1.1 404 Not Found").
std::shared_ptr<ICepInfo> ConsultarCEP(const QString &cep);
