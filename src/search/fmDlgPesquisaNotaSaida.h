#pragma once

// The search of outgoing notes ("Pesquisa Notas Fiscais de Saída"): notes of
// the models, states and operation types the caller's option bits allow,
// optionally within a period of sale dates (whole days), by number,
// customer's name, order number or access key.

#include "src/search/fmDlgPesquisa.h"

class QCheckBox;
class TfmePeriodo;

class TfrmDlgPesquisaNotaSaida : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    // Option bits.
    enum TOpcao : quint32 {
        opRomaneio = 1u << 0,        // model "00"
        opModelo01 = 1u << 1,        // model "01"
        opModelo02 = 1u << 2,        // model "02"
        opCupomFiscal = 1u << 3,     // model "37"
        opNFe = 1u << 4,             // model "55"
        opVenda = 1u << 5,           // operation type "01"
        opCompra = 1u << 6,          // "02"
        opDevolucaoVenda = 1u << 7,  // "03"
        opDevolucaoCompra = 1u << 8, // "04"
        opTransfEntrada = 1u << 9,   // "06"
        opTransfSaida = 1u << 10,    // "05"
        opOutrasEntradas = 1u << 11, // "07"
        opOutrasSaidas = 1u << 12,   // "08"
        opSimplesEmissao = 1u << 13, // "09"
        opRegulares = 1u << 14,      // states "E" and "T"
        opCanceladas = 1u << 15,     // states "C" and "M"
        opCFe = 1u << 16,            // model "59"
        opNFCe = 1u << 17,           // model "65"
        opPeriodo = 1u << 18,        // the period box starts ticked
    };

    explicit TfrmDlgPesquisaNotaSaida(QWidget *parent = nullptr);

    TfmePeriodo *fmePeriodo1 = nullptr;
    QCheckBox *chkPeriodo = nullptr;
    quint32 Opcoes = 0;

    // The select list of the search (models and states described).
    static QString ListaDeCampos();
    // Search field 0 "Nº Nota", 1 "Nome Clie./Forn.", 2 "Nº Pedido", 3
    // "Chave Acesso"; another adds no text condition. The period counts when
    // comPeriodo is set.
    static TCriteriosPesquisa Criterios(int campo,
                                        const QString &texto,
                                        quint32 opcoes,
                                        bool comPeriodo,
                                        const QDate &inicio,
                                        const QDate &fim);

    // Before showing: the options, the period box ticked with opPeriodo and
    // the period from today minus 30 days to today. On Ok: "id", "documento",
    // "serie", "modelo", "acodcliente", "sestacao", "chave_acesso",
    // "num_ecf", "num_serie_ecf" and "num_serie_mfe" (the note's fiscal
    // device serial goes to "num_serie_mfe" for a CF-e, model "59", and to
    // "num_serie_ecf" otherwise).
    static bool Execute(std::shared_ptr<IBundle> &Resultado, quint32 Opcoes);

    void MontarCriterios() override;
    // The field name in lower case; the status column sorts by its code.
    QString CampoOrdenacao(const TColunaGrade &Column) override;
    void Query1AfterOpen(platform::db::DataSet &DataSet) override;
};
