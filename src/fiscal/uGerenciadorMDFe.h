#pragma once

// The MDF-e status manager: whether the authority's service is operating, a
// report of its status reply for the user, a check that the contingency
// setting agrees with it, and a reachability test of a server by ICMP echo.

#include "src/fiscal/uMDFeUtils.h"

#include <QDateTime>
#include <QString>

#include <memory>

class IGerenciadorMDFe
{
public:
    virtual ~IGerenciadorMDFe() = default;

    // True when the host answers an ICMP echo; otherwise raises Exception
    // naming the host. Raises EPingNaoPermitido when the system forbids ICMP.
    virtual bool VerificarServidor(const QString &host) = 0;
    // Raises uAppCore::EValidationError when the emission mode does not suit
    // the service status.
    virtual void ValidarModoContingencia() = 0;
    // The status as a report for the user; true when operating.
    virtual bool ConsultarStatusServico(QString &relatorio) = 0;
    // The authority's status reply (null when the fiscal component failed,
    // which the user is told in a message box); true for cStat 107 or 113.
    virtual bool ObterStatusServico(TXmlDocument &retorno) = 0;
};

class TGerenciadorMDFe : public IGerenciadorMDFe
{
public:
    bool VerificarServidor(const QString &host) override;
    void ValidarModoContingencia() override;
    bool ConsultarStatusServico(QString &relatorio) override;
    bool ObterStatusServico(TXmlDocument &retorno) override;

    // The report of an operating service: eleven lines, or ten when the reply
    // has no dhRetorno, each ended by CR LF. envio is the local time the query
    // started.
    static QString MontarRelatorio(const TXmlDocument &retorno, const QDateTime &envio);
};

// The process-wide manager, made on first use.
std::shared_ptr<IGerenciadorMDFe> GerenciadorMDFe();
// Replaces it (tests); nullptr makes the next GerenciadorMDFe() a new one.
void SetGerenciadorMDFe(std::shared_ptr<IGerenciadorMDFe> gerenciador);
