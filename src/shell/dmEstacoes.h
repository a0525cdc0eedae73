#pragma once

// The workstations (table ESTACOES). Every computer that runs the program is
// registered under the number its station file gives (section "Estacao", key
// "ID", 1 by default) and bound to a sector; the start-up refuses any other
// (CheckWorkstation). The point-of-sale columns of the table are written by
// the update statements and not read here.

#include "src/data/dmDataSetBizObj.h"

class TEstacoes : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TEstacoes(QObject *owner = nullptr);
    ~TEstacoes() override;

    // The workstation of that number (the key read as an integer).
    bool Find(const QVariant &key) override;
    bool FindAll(const QString &order) override;
    bool CheckExist(const QVariant &key) override;
};

// Raises uAppCore::EOperacaoInvalida when workstation id is not registered
// ("Não é possível continuar. A estação não está registrada no sistema") or
// belongs to no sector ("Não é possível continuar. A estação não está ligada
// a um setor"); database errors pass through. Runs on the process-wide
// connection's default transaction.
void CheckWorkstation(int id);
