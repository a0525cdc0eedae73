#pragma once

// The manifest data module: one MDF-e at a time, as the client data set
// cdsDados (one row of table mdfe) with a nested client data set for each of
// its 20 detail tables, edited in memory and stored in one apply.
//
// Nesting of the client data sets (each shows the children of its parent's
// current row; its data source of the same stem is what bound controls and
// grids use):
//
//   cdsDados (DSDados)                     mdfe
//   ├─ cdsMunCarrega (DSMunCarrega)        mdfe_mun_carrega        loading municipalities
//   ├─ cdsInfPercurso (DSInfPercurso)      mdfe_inf_percurso       route states
//   ├─ cdsMunDescarrega (DSMunDescarrega)  mdfe_mun_descarrega     unloading municipalities
//   │  └─ cdsDocVinculado                  mdfe_doc_vinculado      linked CT-e/NF-e/MDF-e
//   │     ├─ cdsUnidadeTransp              mdfe_unidade_transp     transport units
//   │     │  ├─ cdsLacreUnidadeTransp      mdfe_lacre_unidade_transp
//   │     │  └─ cdsUnidadeCarga            mdfe_unidade_carga      cargo units
//   │     │     └─ cdsLacreUnidadeCarga    mdfe_lacre_unidade_carga
//   │     └─ cdsPeri                       mdfe_produtos_perigosos dangerous goods
//   ├─ cdsAutDownload                      mdfe_aut_download       download authorisations
//   ├─ cdsLacres                           mdfe_lacres             seals of the manifest
//   ├─ cdsModalRodoviario                  mdfe_modal_rodoviario   road modal (one row)
//   │  ├─ cdsRodoReboque                   mdfe_modal_rodo_reboque trailers
//   │  ├─ cdsValePedagio                   mdfe_vale_pedagio       toll vouchers
//   │  ├─ cdsCondutorVeiculo               mdfe_modal_rodo_condutor drivers
//   │  ├─ cdsCIOT                          mdfe_modal_rodo_ciot
//   │  ├─ cdsContratante                   mdfe_modal_rodo_contratante contractors
//   │  └─ cdsLacresRodo                    mdfe_modal_rodo_lacres  seals of the road modal
//   └─ cdsSeguro                           mdfe_seguro             insurance
//      └─ cdsSeguroAverbacao               mdfe_seguro_averbacao   endorsements
//
// Besides the columns of its table, a list carries read-only columns the
// form shows: cidade_descricao and uf_cod_ibge (municipalities), anomeuf
// (route states), codigo_seguradora, nome_seguradora and cnpj_seguradora
// (insurance), desc_tipo_rodado, desc_tipo_carroceria and
// desc_tipo_proprietario (road modal; the trailers the last two), and the
// manifest row desc_status. They are never written.
//
// The picker lists of the municipality pages: cdsRegioesMunCarrega and
// cdsRegioesMunDescarrega (every state, indexed by AUF), each with a city
// list (cdsCidadesMunCarrega, cdsCidadesMunDescarrega: cidade_cod_ibge and
// cidade_descricao of the current state, by name) that follows the state
// list's cursor.
//
// Only a manifest in status "A" can be posted through cdsDados; issuing,
// cancelling and closing change the row through their own statements.
// Refusals are uAppCore::EValidationError with the texts the user sees (the
// plate check raises uTypes::EValidationError); questions go through
// ui::userInterface().
//
// Lifecycle: the emission form owns one module for its life (TBizObj::New);
// BuildAndSend makes a private one on the caller's database and transaction
// (TBizObj::Create). The form opens it empty with Find(-1), opens a manifest
// with FindByDocument, starts a new one with Insert, stores with Save (post
// and apply in the caller's transaction; the caller commits), and deletes
// with Delete and Save.

#include "lib/core/Formatting.h"
#include "src/data/dmDataSetBizObj.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace platform::db {
class DataSource;
}

class TMDFe;
struct TmdfeRetornoEnvio;

// The authority authorised the manifest but it could not be stored as
// issued; the message names the protocol and the file where the authority's
// reply (the mdfeProc) was kept.
class EMDFeAutorizadoNaoGravado : public Exception
{
public:
    EMDFeAutorizadoNaoGravado(const QString &protocolo,
                              const QString &arquivo,
                              const QString &motivo);

    const QString &Protocolo() const { return m_protocolo; }
    // Empty when the reply could not be written either.
    const QString &Arquivo() const { return m_arquivo; }

private:
    QString m_protocolo;
    QString m_arquivo;
};

class TManifestoDocFiscal : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TManifestoDocFiscal(QObject *owner = nullptr);
    ~TManifestoDocFiscal() override;

    // ---- the queries behind the provider --------------------------------------
    // qryDados (inherited) reads "mdfe m" with desc_status and mdfe_id (the
    // alias of row_id the first-level details take as their parameter).
    platform::db::QueryDataSet *const qryMunCarrega;
    platform::db::QueryDataSet *const qryInfPercurso;
    platform::db::QueryDataSet *const qryMunDescarrega;
    platform::db::QueryDataSet *const qryDocVinculado;
    platform::db::QueryDataSet *const qryUnidadeTransp;
    platform::db::QueryDataSet *const qryPeri;
    platform::db::QueryDataSet *const qryLacreUnidadeTransp;
    platform::db::QueryDataSet *const qryUnidadeCarga;
    platform::db::QueryDataSet *const qryLacreUnidadeCarga;
    platform::db::QueryDataSet *const qryAutDownload;
    platform::db::QueryDataSet *const qryLacres;
    platform::db::QueryDataSet *const qryModalRodoviario;
    platform::db::QueryDataSet *const qryRodoReboque;
    platform::db::QueryDataSet *const qryValePedagio;
    platform::db::QueryDataSet *const qryCondutorVeiculo;
    platform::db::QueryDataSet *const qryCIOT;
    platform::db::QueryDataSet *const qryContratante;
    platform::db::QueryDataSet *const qryLacresRodo;
    platform::db::QueryDataSet *const qrySeguro;
    platform::db::QueryDataSet *const qrySeguroAverbacao;

    // ---- the manifest tree in memory -------------------------------------------
    platform::db::ClientDataSet *const cdsDados;
    platform::db::ClientDataSet *const cdsMunCarrega;
    platform::db::ClientDataSet *const cdsInfPercurso;
    platform::db::ClientDataSet *const cdsMunDescarrega;
    platform::db::ClientDataSet *const cdsDocVinculado;
    platform::db::ClientDataSet *const cdsUnidadeTransp;
    platform::db::ClientDataSet *const cdsPeri;
    platform::db::ClientDataSet *const cdsLacreUnidadeTransp;
    platform::db::ClientDataSet *const cdsUnidadeCarga;
    platform::db::ClientDataSet *const cdsLacreUnidadeCarga;
    platform::db::ClientDataSet *const cdsAutDownload;
    platform::db::ClientDataSet *const cdsLacres;
    platform::db::ClientDataSet *const cdsModalRodoviario;
    platform::db::ClientDataSet *const cdsRodoReboque;
    platform::db::ClientDataSet *const cdsValePedagio;
    platform::db::ClientDataSet *const cdsCondutorVeiculo;
    platform::db::ClientDataSet *const cdsCIOT;
    platform::db::ClientDataSet *const cdsContratante;
    platform::db::ClientDataSet *const cdsLacresRodo;
    platform::db::ClientDataSet *const cdsSeguro;
    platform::db::ClientDataSet *const cdsSeguroAverbacao;

    platform::db::DataSource *const DSDados;
    platform::db::DataSource *const DSMunCarrega;
    platform::db::DataSource *const DSInfPercurso;
    platform::db::DataSource *const DSMunDescarrega;
    platform::db::DataSource *const DSDocVinculado;
    platform::db::DataSource *const DSUnidadeTransp;
    platform::db::DataSource *const DSPeri;
    platform::db::DataSource *const DSLacreUnidadeTransp;
    platform::db::DataSource *const DSUnidadeCarga;
    platform::db::DataSource *const DSLacreUnidadeCarga;
    platform::db::DataSource *const DSAutDownload;
    platform::db::DataSource *const DSLacres;
    platform::db::DataSource *const DSModalRodoviario;
    platform::db::DataSource *const DSRodoReboque;
    platform::db::DataSource *const DSValePedagio;
    platform::db::DataSource *const DSCondutorVeiculo;
    platform::db::DataSource *const DSCIOT;
    platform::db::DataSource *const DSContratante;
    platform::db::DataSource *const DSLacresRodo;
    platform::db::DataSource *const DSSeguro;
    platform::db::DataSource *const DSSeguroAverbacao;

    // ---- picker lists of the municipality pages -----------------------------
    platform::db::ClientDataSet *const cdsRegioesMunCarrega;
    platform::db::ClientDataSet *const cdsCidadesMunCarrega;
    platform::db::ClientDataSet *const cdsRegioesMunDescarrega;
    platform::db::ClientDataSet *const cdsCidadesMunDescarrega;

    // ---- opening -------------------------------------------------------------
    // cdsDados.
    platform::db::DataSet *GetDataSet() override;
    // The manifest of that row_id (-1 or null: an empty data set); true when
    // found.
    bool Find(const QVariant &key) override;
    // Every manifest of the current company in the given order (an ORDER BY
    // text of the program, never user text); true when not empty.
    bool FindAll(const QString &order) override;
    // The current company's manifest of that number and series (each
    // condition only when its value is not null); true when found.
    bool FindByDocument(const QVariant &documento, const QVariant &serie);
    // Number and series of the manifest last opened or inserted; "0" when
    // none.
    QString GetLastDocumento() const;
    QString GetLastSerie() const;

    // ---- lists -------------------------------------------------------------------
    // Append and post one row; a null code or state raises EValidationError.
    void AddLoadingMunicipality(const QVariant &codigo);
    void AddUnloadingMunicipality(const QVariant &codigo);
    void AddRouteUF(const QVariant &uf);
    // The in-memory row_id of a new row of a nested list: one more than the
    // highest of the list (1 for an empty list). Stored rows take theirs from
    // the table's generator when applied.
    int NextRowId(platform::db::DataSet &list) const;
    // Linked documents of every unloading municipality with that model
    // ("55", "57", "58"); the positions of both lists are kept.
    int CountLinkedDocuments(const QString &modelo);
    // Sums of valor_contabil and npeso_bruto over every linked document, as
    // the value times 10,000.
    qint64 SumValorContabil();
    qint64 SumPesoBruto();
    // Clears the traction vehicle's owner (the form's switch that marks the
    // vehicle as the company's): document, RNTRC, name and IE emptied, the
    // company's state and owner type 2.
    void ClearVehicleOwner();
    // The next manifest number ("000000000" format) for the current row's
    // model and series, drawn in the module's transaction.
    QString NewDocumentNumber();

    // ---- checks ------------------------------------------------------------------
    // The whole manifest, in the order the user reads the messages; raises
    // EValidationError on the first failed check, or EAbort when the user
    // declines to send a manifest whose totals differ from its documents.
    void ValidateManifest();
    // True when a stored manifest lists the key as a linked document.
    bool KeyInOtherManifest(const QString &chave);

    // ---- sending and afterwards ---------------------------------------------------
    // Builds the stored manifest of that row_id into the document, has it
    // signed and sent (or held back in contingency) and stores the outcome
    // in the module's transaction. An authorisation is committed at once,
    // after the authority's reply was kept in a file; every other outcome is
    // left for the caller to commit or roll back.
    void BuildAndSend(int rowId);
    // Fills the document from the module's current manifest (the building
    // step of BuildAndSend, without sending).
    void FillDocument(TMDFe &documento, TDateTime agora);
    void StoreSendResult(int rowId,
                         int lote,
                         const QDateTime &dhEmissao,
                         const QString &status,
                         const QString &xml,
                         const QString &chave);
    // Raises Exception "Autorizar: MDF-e não encontrado." when no row changed.
    void AuthorizeManifest(int rowId, const QString &protocolo, const QString &xml);
    // True when an earlier send of the open manifest of that row_id has an
    // unknown outcome: a kept signing of its number, not yet settled
    // (MDFeAssinadosPendentes). The authority may hold it as authorised, so
    // the manifest must not be changed, deleted or sent with other data
    // before ResolverEnvioPendente.
    bool EnvioPendente(int rowId);
    // Settles it by the situation query (ResolverMDFeAssinados). Authorised:
    // the row is stored as issued from the kept document and its protocol,
    // as a send settled that way stores it (the authority's reply kept in a
    // file first, committed at once), and the protocol is returned. Nothing
    // when every earlier signing was unknown to the authority: the manifest
    // is free. Raises EMDFeEnvioPendente when the authority cannot settle
    // it, EMDFeAutorizadoNaoGravado when the row cannot be stored.
    std::optional<QString> ResolverEnvioPendente(int rowId);
    // After BuildAndSend or ResolverEnvioPendente stored an authorisation:
    // empty when the authorised document was also kept in a file; otherwise
    // what the clerk must be told beside the success (where it was tried,
    // why it failed, what to do). The row holds the protocol either way.
    QString AvisoAutorizacaoNaoGuardada() const { return m_avisoAutorizacao; }
    // Manifests issued in contingency ("X") since 1 January 2010.
    int CountContingency();
    // The DAMDFE of an issued (or closed, or contingency) manifest through
    // the printing program of the station.
    void PrintDAMDFE(int rowId, int copias, const QString &impressora, bool visualizar);
    // The stored signed manifest and authorisation as one mdfeProc document.
    QString BuildMdfeProc(int rowId);
    void CheckPrintable(const QString &chave);
    void CheckPrintableById(int rowId);
    QString GetChaveAcessoById(int rowId);

    // ---- the current manifest ----------------------------------------------------
    QString GetDocumento();
    QString GetSerie();
    void SetSerie(const QString &serie);
    QString GetModelo();
    QString GetChaveAcesso();
    QString GetObservacoes();
    QString GetObservacoesFisco();
    QDateTime GetDhEmissao();
    QDateTime GetDhInicioViagem();
    int GetModalidade();
    QString GetCodUnidadeMedida();
    QString GetUfIni();
    QString GetUfFim();
    int GetQtdeCte();
    int GetQtdeNfe();
    int GetQtdeMdfe();
    // Times 10,000.
    qint64 GetVrTotalCarga();
    qint64 GetPesoBrutoTotal();
    QString GetNumProtocolo();
    int GetRowId();
    QString GetStatus();
    int GetCanalVerde();
    int GetCarregaPosterior();
    int GetTipoTransportador();

protected:
    void AfterConstruction() override;
    void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                    platform::db::DataSet *source,
                                    platform::db::ClientDataSet &delta,
                                    platform::db::UpdateKind kind,
                                    bool &applied) override;

private:
    // Stores an authorised send (or a settled earlier one) as issued: the
    // authority's reply kept in a file first, then the row, committed at once.
    void GravarAutorizacao(int rowId,
                           int lote,
                           const QString &chave,
                           const QDateTime &dhEmissao,
                           const QString &xml,
                           const TmdfeRetornoEnvio &retorno);
    struct Lista;
    void CriarListas();
    void LigarEventos();
    const Lista *ListaDe(const platform::db::DataSet *dataSet) const;

    // cdsDados
    void cdsDadosAfterOpen();
    void cdsDadosNewRecord();
    void cdsDadosBeforeInsert();
    void cdsDadosBeforePost();
    void cdsDadosBeforeDelete();
    void DSDadosDataChange(platform::db::Field *field);

    // the lists
    void ListaAfterOpen(platform::db::ClientDataSet &lista);
    void ListaNewRecord(platform::db::ClientDataSet &lista);
    void ListaBeforeInsert(platform::db::ClientDataSet &lista);
    void ListaBeforePost(platform::db::ClientDataSet &lista);
    void ListaAfterPost(platform::db::ClientDataSet &lista);
    void ListaBeforeDelete(platform::db::ClientDataSet &lista);
    // Validators and text handlers of the list's columns; a CPF/CNPJ
    // column shows each value with the mask of its own length.
    void HookValidadores(platform::db::ClientDataSet &lista);
    void CheckDuplicate(platform::db::ClientDataSet &lista, const QString &coluna);
    void
    CheckDuplicate(platform::db::ClientDataSet &lista, const QString &coluna, const QString &valor);
    void ValidateLinkedKey(platform::db::Field &field);

    // look-ups
    void DSMunicipioDataChange(platform::db::ClientDataSet &lista, platform::db::Field *field);
    void DSInfPercursoDataChange(platform::db::Field *field);
    void DSCondutorVeiculoDataChange(platform::db::Field *field);
    void DSDocVinculadoDataChange(platform::db::Field *field);
    void DSModalRodoviarioDataChange(platform::db::Field *field);
    void DSRodoReboqueDataChange(platform::db::Field *field);
    void DSSeguroDataChange(platform::db::Field *field);
    void BuscarVeiculo(const QString &placa, int tipo, QVariantMap &veiculo);

    // the apply
    void dspDadosUpdateData(platform::db::ClientDataSet &delta);
    void dspDadosGetTableName(platform::db::DataSet *source, QString &name);
    QString NewDocumentNumber(const QString &modelo, const QVariant &serie);
    int NextGeneratorValue(const QString &generator);
    // Walks every linked document of every unloading municipality.
    void ForEachLinkedDocument(const std::function<void()> &visit);

    // the picker lists
    void AbrirListasMunicipios();
    void RegioesAfterScroll(platform::db::ClientDataSet &regioes,
                            platform::db::ClientDataSet &cidades);

    // sending
    QString CompanyCnpj() const;
    QString CompanyUf() const;

    QString m_lastDocumento;
    QString m_lastSerie;
    QString m_avisoAutorizacao;
    struct Privado;
    std::unique_ptr<Privado> d;
};
