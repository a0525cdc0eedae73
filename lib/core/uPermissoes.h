#pragma once

// Operator rights. A right is keyed by a short upper-case text and carries six
// bits; an operator's list (filled by the users module) and the catalogue of
// every key the program family knows are both TPermissoes.

#include "lib/core/Exception.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class IPermissao;
using IPermissaoPtr = std::shared_ptr<IPermissao>;

class IPermissao
{
public:
    virtual ~IPermissao() = default;

    virtual QString GetKey() const = 0;
    virtual QString GetCaption() const = 0;
    virtual qint32 GetFlags() const = 0;
    virtual void SetFlags(qint32 flags) = 0;
    virtual IPermissaoPtr Clone() const = 0;
    virtual bool PodeAcessar() const = 0;
    virtual bool PodeAlterar() const = 0;
    virtual bool PodeConsultar() const = 0;
    virtual bool PodeExcluir() const = 0;
    virtual bool PodeIncluir() const = 0;
    virtual bool PodeImprimir() const = 0;
};

class TPermissao : public IPermissao
{
public:
    // The flags come between key and caption, as everywhere the entries are made.
    TPermissao(const QString &key, qint32 flags, const QString &caption);

    static constexpr qint32 FlagIncluir() { return 1; }
    static constexpr qint32 FlagAlterar() { return 2; }
    static constexpr qint32 FlagExcluir() { return 4; }
    static constexpr qint32 FlagConsultar() { return 8; }
    static constexpr qint32 FlagImprimir() { return 16; }
    static constexpr qint32 FlagAcessar() { return 32; }
    // What the supervisor (operator code 0) receives for every key.
    static constexpr qint32 TodasAsFlags() { return 2147483647; }

    QString GetKey() const override;
    QString GetCaption() const override;
    qint32 GetFlags() const override;
    void SetFlags(qint32 flags) override;
    IPermissaoPtr Clone() const override;
    bool PodeAcessar() const override;
    bool PodeAlterar() const override;
    bool PodeConsultar() const override;
    bool PodeExcluir() const override;
    bool PodeIncluir() const override;
    bool PodeImprimir() const override;

private:
    bool Tem(qint32 flag) const;

    QString m_key;
    QString m_caption;
    qint32 m_flags;
};

// Ordered, lock-guarded list of entries; duplicates are allowed and Find
// returns the first.
class TPermissoes
{
public:
    TPermissoes() = default;
    TPermissoes(const TPermissoes &) = delete;
    TPermissoes &operator=(const TPermissoes &) = delete;

    int Add(const IPermissaoPtr &entry);
    // First entry whose key equals key exactly (case and blanks count).
    IPermissaoPtr Find(const QString &key) const;
    bool Find(const QString &key, IPermissaoPtr &entry) const;
    // Raises EListError for an index outside the list.
    IPermissaoPtr Get(int index) const;
    void Get(int index, IPermissaoPtr &entry) const;
    int Count() const;
    void Clear();

    // False when the key is absent; never raises.
    bool PodeAcessar(const QString &key) const;
    bool PodeAlterar(const QString &key) const;
    bool PodeConsultar(const QString &key) const;
    bool PodeExcluir(const QString &key) const;
    bool PodeImprimir(const QString &key) const;
    bool PodeIncluir(const QString &key) const;

private:
    mutable QMutex m_lock;
    QList<IPermissaoPtr> m_items;
};

// A new list holding every catalogue key in its fixed order, each with its
// caption (empty where none was ever given) and flags 0.
std::unique_ptr<TPermissoes> CriarPermissoes();
