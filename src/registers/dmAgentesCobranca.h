#pragma once

// The collection agents (table agentes_cobranca): the bank accounts through
// which the suite issues bank payment forms, each read with its bank's name
// and the descriptions of its two collection instructions. This program
// only shows and checks the default agent of the settings; the object is
// made for each use (TBizObj::New, no owner).
//
// The register works on qryDados itself; a new agent takes its CODIGO from
// the generator GEN_AGENTES_COBRANCA_ID when posted, and every post and
// delete is written at once in the query's transaction (the caller commits).

#include "src/data/dmDataSetBizObj.h"

#include <QString>
#include <QVariant>

class TAgentesCobranca : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TAgentesCobranca(QObject *owner = nullptr);
    ~TAgentesCobranca() override;

    // The agent of that code ("12" or 12); a key that is no number finds
    // nothing.
    bool Find(const QVariant &key) override;
    // Every agent, in that order (an ORDER BY text of the code).
    bool FindAll(const QString &order) override;
    bool CheckExist(const QVariant &key) override;

    // nome of the current agent.
    QString GetNome();

private:
    void qryDadosNewRecord();
    void qryDadosBeforePost();
};
