/*
 * Maps each control of the configuration dialog, found by object name, to a column of the
 * parameter row (Tab_Param) or to a key of the station's local config, each row carrying a type, a
 * conversion, an index offset, a save step and a station write order. TMapaConfiguracoes keeps
 * that table from construction. Carregar walks the table in order, shapes each control and shows
 * its stored value through the conversion. Saving reads each control back with ValorDoControle:
 * SalvarLinha writes the column rows of one step into the parameter row, while ValoresEstacao
 * gathers the station rows, sorted by order, for GravarEstacao to write.
 */
#include "src/registers/uMapaConfiguracoes.h"

#include "lib/core/uUFs.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "src/controls/CustomEdit.h"
#include "src/data/dmConfig.h"
#include "src/data/uLocalConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace mapaconfig {

namespace {

// Station values are read up to this many characters.
constexpr int kTextoEstacao = 2047;
// Integer settings are small counts and codes; more digits would not fit
// the 32-bit columns.
constexpr int kDigitosInteiro = 9;

// A row for a parameter-row column: no default, saved in the Linha step with write order 0;
// deslocamento is what is added to a combo index to get the stored number.
TItemMapa col(const char *controle, const char *coluna, TTipo tipo, TConversao conversao,
              int deslocamento = 0)
{
    return {QString::fromLatin1(controle), TOrigem::Coluna, QString::fromLatin1(coluna), tipo,
            QVariant(), conversao, deslocamento, TPasso::Linha, 0};
}

// Like col, but saved in the ContasEmail step, so SalvarLinha(TPasso::ContasEmail) writes these
// columns apart from the other columns.
TItemMapa email(const char *controle, const char *coluna, TTipo tipo, TConversao conversao)
{
    TItemMapa item = col(controle, coluna, tipo, conversao);
    item.passo = TPasso::ContasEmail;
    return item;
}

// A station row: chave is a local-config key read with padrao as its default, and ordem sets its
// place when ValoresEstacao sorts the writes.
TItemMapa est(const char *controle, const char *chave, TTipo tipo, const QVariant &padrao,
              TConversao conversao, int ordem, int deslocamento = 0)
{
    return {QString::fromLatin1(controle), TOrigem::Estacao, QString::fromLatin1(chave), tipo,
            padrao, conversao, deslocamento, TPasso::Estacao, ordem};
}

// A row whose conversion stores a fixed value when nothing is chosen.
TItemMapa padrao(TItemMapa item, const QVariant &valor)
{
    // For a column row only TipoNota reads padrao: ValorDoControle returns it when the combo index
    // is 0 or less, so tn_dev_venda then stores 3 and TN_OUTRAS stores 7.
    item.padrao = valor;
    return item;
}

// One-letter aliases keep the table rows short.
constexpr auto B = TTipo::Booleano;
constexpr auto I = TTipo::Inteiro;
constexpr auto R = TTipo::Real;
constexpr auto T = TTipo::Texto;
constexpr auto V = TTipo::Variante;

} // namespace

// Builds the whole table on each call, reading station defaults from the local config at that
// moment. A control may appear on more than one row: cboLocalizarProdutosPor feeds a column and a
// station key, and the six document-type checks all share ATiposDoc.
std::vector<TItemMapa> Mapa()
{
    using C = TConversao;
    TLocalConfig &local = GetLocalConfig();
    // Without a loaded config the client code counts as 0, which gives cboImprimirComandaCaixa a
    // default of 1.
    const int codCliente = Config() ? Config()->GetCodCliente() : 0;

    // Offsets trace as follows: with offset 1 (ambiente, forma_danfe) a stored 1 selects index 0
    // and index 0 saves as 1; with offset -1 (the print-on-cash combos) a stored 0 selects index 1
    // and the first entry saves as -1.
    std::vector<TItemMapa> m = {
        // --- Geral
        est("chkFazerBackup", "Data Location.fazer_bck_aosair", B,
            local.ReadBoolDef(QStringLiteral("Data Location.fazer_bck_aosair")), C::Marcado, 18),
        est("edtPastaBackup", "Data Location.Pradelo_bck", T, QString(), C::Texto, 19),
        col("chkAuditarAlteracoesPreco", "Auditar_Alt_Precos_Produto", B, C::Marcado),
        est("chkImprimePrecoEtiqueta", "Miscelaneas.ImprimePrecoEtiqueta", B,
            local.ReadBoolDef(QStringLiteral("Miscelaneas.ImprimePrecoEtiqueta")), C::Marcado, 16),
        col("chkImprimirEmailNosRelatorios", "Imprimir_Email_Nos_Relatorios", B, C::Marcado),
        col("chkImprimirRazaoSocialNosRelatorios", "imprimir_raz_scl_nos_relatorios", B, C::Marcado),
        col("chkImprimirCnpjNosRelatorios", "imprimir_cnpj_nos_relatorios", B, C::Marcado),
        col("chkUsarFPCliente", "usar_fp_cliente", B, C::Marcado),
        col("chkTEFHabilitado", "tef_habilitado", B, C::Marcado),
        col("chkExibirPrecosAeB", "exibir_precos_ab", B, C::Marcado),
        col("chkExibirPrecosAtacado", "exibir_precos_atacado", B, C::Marcado),
        col("edtPIS", "NPIS", R, C::Real),
        col("edtCOFINS", "NCOFINS", R, C::Real),
        col("edtIRPJ", "NIRPJ", R, C::Real),
        col("edtContribuicaoSocial", "NContrSocial", R, C::Real),
        col("edtDespesas", "NCustoFixo", R, C::Real),
        col("edtPerdas", "NPerdas", R, C::Real),
        col("edtDesconto", "NDesconto", R, C::Real),
        col("edtDiasToleranciaProdPrecoDesat", "dias_toleran_preco_prod_desat", I, C::Inteiro),
        col("edtCodInventBasePrecoCusto", "invent_base_calc_preco", I, C::ApenasPositivo),
        // --- Preferências
        col("chkUseEnter", "LTab_Enter", B, C::Marcado),
        col("edtTituloPrecoProdUsuario1", "titulo_preco_prod_usuario_1", T, C::Texto),
        col("edtTituloPrecoProdUsuario2", "titulo_preco_prod_usuario_2", T, C::Texto),
        col("edtLinhaCom1", "ALinhaCom1", T, C::Texto),
        col("edtLinhaCom2", "ALinhaCom2", T, C::Texto),
        col("edtLinhaCom3", "ALinhaCom3", T, C::Texto),
        col("edtLinhaCom4", "ALinhaCom4", T, C::Texto),
        col("edtLinhaCom5", "ALinhaCom5", T, C::Texto),
        col("edtLinhaCom6", "ALinhaCom6", T, C::Texto),
        col("edtLinhaCom7", "ALinhaCom7", T, C::Texto),
        col("edtLinhaCom8", "ALinhaCom8", T, C::Texto),
        est("edtQtdLinhasAvancar", "Dispositivos.LinhasAvancar", I, 16, C::Inteiro, 24),
        // --- Compras
        col("chkPermiteLancarNFEntSemPedCompra", "perm_lan_nf_sem_ped_comp", B, C::Marcado),
        col("memCondGeraisPedCompra", "cond_gerais_ped_compra", T, C::Texto),
        col("cboTipoAlertaFaltaEstoque", "tipo_alerta_falta_estoque", I, C::Indice),
        col("chkAprovarSolicitacaoCompraAuto", "aprovar_solicit_compra_auto", B, C::Marcado),
        col("chkEnviarSolicitCompraAutoCotacao", "enviar_solic_cmp_auto_cotacao", B, C::Marcado),
        col("cboIncluirFornAutoCotacao", "tipo_inc_forn_auto_cotacao", I, C::Indice),
        col("edtDiasValidadeCotacao", "dias_validade_cotacao", I, C::Inteiro),
        col("edtEnderecoCotacaoWEB", "endereco_cotacao_web", T, C::Texto),
        col("edtUsuarioCotacaoWEB", "usuario_cotacao_web", T, C::Texto),
        col("edtSenhaCotacaoWEB", "senha_cotacao_web", T, C::Texto),
        // --- Vendas
        col("chkPermitirMudarPrecoUnit", "LMudarPrecoUnit", B, C::Marcado),
        est("chkAvisarItemRepPedido", "Miscelaneas.AvisarItemRepetidoNoPedido", B,
            local.ReadBoolDef(QStringLiteral("Miscelaneas.AvisarItemRepetidoNoPedido")),
            C::Marcado, 15),
        col("chkUsarFotoDaClasse", "LCalcAutoPrecos", B, C::Marcado),
        col("chkMostrarObsClienteNoPedido", "MOSTRAR_OBS_CLIENTE_PEDIDO", B, C::Marcado),
        col("chkUsarSenhaParaVendedor", "UsarSenhaParaVendedor", B, C::Marcado),
        col("edtMaiorDescUnit", "NMaiorDescUnit", R, C::Real),
        col("edtMaiorDescGlobal", "NMaiorDescGlobal", R, C::Real),
        col("edtComissaoPrazo", "NCOMISSPZO", R, C::Real),
        col("edtComissaoVista", "NCOMISSVST", R, C::Real),
        col("chkImprimeValeCredito", "ImprimeValeCredito", B, C::Marcado),
        col("chkImprimirCaracteristicasProdDAV", "imp_caract_prod_dav", B, C::Marcado),
        col("cboTipoOrdemRomSep", "tipo_ordem_rom_sep", I, C::Indice),
        col("chkAgruparItensRomSep", "agrupar_itens_rom_sep", B, C::Marcado),
        est("chkForcarImpressaoRomSepCompleta", "Miscelaneas.ForcarImpressaoRomSepCompleta", B,
            false, C::Marcado, 9),
        col("edtPrazoValidadeOrcamento", "prazo_validade_orc", I, C::Inteiro),
        col("memCondComerciaisOrcamento", "cond_pgto_default_orcamento", T, C::Texto),
        col("edtCodFornecedorDAE_ST", "fornecedor_padrao_dae_st", V, C::FornecedorDaeSt),
        col("edtDiasVencimentoDAE_ST", "dias_vencimento_dae_st", I, C::Inteiro),
        col("chkConverterRedPrecoEmDescPed", "converter_red_preco_desc_ped", B, C::Marcado),
        col("chkExigirCorretorPedido", "exigir_corretor_pedido", B, C::Marcado),
        col("chkProibirVendaProdDesat", "proibir_venda_prod_desat", B, C::Marcado),
        col("edtDiasLimiteVendaProdDesat", "dias_limite_venda_prod_desat", I, C::Inteiro),
        col("chkExigirVendedorNoCxStandAlone", "exigir_vendedor_cx_stand_alone", B, C::Marcado),
        col("cboLocalizarProdutosPor", "LREFERENCIAOUCODIGO", B, C::ProdutosPorReferencia),
        est("cboLocalizarProdutosPor", "Dispositivos.UsarCodBarras", B, true,
            C::ProdutosPorCodBarras, 20),
        col("edtQtdeDigCodProduto", "QtdeDigCodProduto", I, C::QtdeDigCodProduto),
        est("cboImprimirComandaCaixa", "Miscelaneas.ImprimirCupomCaixa", I, codCliente == 6 ? 0 : 1,
            C::Indice, 11, -1),
        est("cboImprimirRelAbertFechCaixa", "Miscelaneas.ImprimirRelAbertFechCaixa", I, 0,
            C::Indice, 12, -1),
        est("cboImprimirRomaneioAoFinalizarPedido", "Separacao.ImprimirRomaneioAoFinalizar", I,
            local.ReadIntegerDef(QStringLiteral("Separacao.ImprimirRomaneioAoFinalizar")),
            C::Indice, 13, -1),
        est("cboImprimirRomaneioAoSalvarOS", "Separacao.ImprimirRomaneioAoFinalizarOS", I,
            local.ReadIntegerDef(QStringLiteral("Separacao.ImprimirRomaneioAoFinalizarOS")),
            C::Indice, 14, -1),
        col("chkRecalcularDescontosAoAlterarFormaPgto", "RecalcDescAoMudarFormaPGTO_PED", B,
            C::Marcado),
        col("chkDescontoPorPecas", "desconto_por_pecas", B, C::Marcado),
        col("edtQtdePecasParaDesconto", "qtde_pecas_para_desconto", I, C::Inteiro),
        col("chkImprimirComprovanteEntrega", "imprimir_comprovante_entrega", B, C::Marcado),
        col("chkInformarEnderecoEntregaNoCupom", "inf_end_entg_cupom", B, C::Marcado),
        col("chkUsaTabelaPrecos", "usa_tabela_precos", B, C::MarcadoCliente),
        col("edtEndPointMovira", "end_point_movira", T, C::Texto),
        col("edtApiKeyMovira", "api_key_movira", T, C::Texto),
        est("cboEnviarOrcamentoMoviraSalvar", "Miscelaneas.EnviarOrcamentoMovira", I, 0, C::Indice,
            17, -1),
        col("edtCodVendedorVendasOnLine", "vendedor_online_id", V, C::VendedorOnline),
        col("chkObrigarMecanicoItemOS", "obrigar_mecanico_item_os", B, C::Marcado),
        est("cboTipoPreVisualizacaoImagensProduto", "Miscelaneas.TipoPreVisualizacaoImagensProduto",
            I, 0, C::Indice, 10),
        col("edtEndPointWms", "end_point_wms", T, C::Texto),
        col("edtApiKeyWms", "api_key_wms", T, C::Texto),
        col("chkUsaFotosServidorWms", "usa_fotos_servidor_wms", B, C::Marcado),
        // --- Faturamento, NF-e
        est("edtNumSerieCert", "NFe.num_serie_cert", T, QString(), C::Texto, 4),
        col("cboAmbiente", "ambiente", I, C::Indice, 1),
        col("cboUFSefaz", "uf", T, C::UF),
        col("cboDANFE", "forma_danfe", I, C::Indice, 1),
        est("edtNumCopiasDANFE", "Miscelaneas.QtdeCopias_DANFE", I, 1, C::Inteiro, 2),
        col("edtIntervaloEntreConsultas", "IntervaloEntreConsultasWS", I, C::Inteiro),
        col("edtNumTentativas", "NumMaxTentativasWS", I, C::Inteiro),
        col("cboVersaoLayout", "layout_nfe", I, C::LayoutNfe),
        est("edtPastaSchemas", "NFe.pasta_schemas", T,
            local.ReadStringDef(QStringLiteral("NFe.pasta_schemas")), C::Texto, 5),
        est("edtPastaUnidanfe", "NFe.PastaUNIDANFE", T,
            local.ReadStringDef(QStringLiteral("NFe.PastaUNIDANFE")), C::Texto, 8),
        est("cboTipoAtlzPrecoNFEnt", "Miscelaneas.TipoAtlzPrecoDefault", T,
            local.ReadStringDef(QStringLiteral("Miscelaneas.TipoAtlzPrecoDefault")),
            C::TipoAtlzPreco, 1),
        col("chkExigirFCI", "exigir_fci", B, C::Marcado),
        col("cboFrete", "tipo_frete_padrao", I, C::Frete),
        col("edtSerieConting", "num_serie_conting", I, C::Inteiro),
        col("edtSerieDefaultNFe", "serie_nfe", I, C::Inteiro),
        col("edtAliqCredICMSSN", "aliq_cred_sn", R, C::Real),
        col("edtFaturamento12Meses", "fat_12_meses", R, C::Real),
        col("edtLimiteIsencaoSN", "lim_isencao_sn", R, C::SomenteLeitura),
        col("chkIncluiServicosEmiNF", "incluir_servicos_emi_nf", B, C::Marcado),
        col("chkSubstituidoTributario", "SubstituidoTributario", B, C::Marcado),
        col("chkColocarRefInfAdProd", "colocar_refer_inf_ad_prod", B, C::Marcado),
        col("memObsDefaultParaNFSai", "obs_default_nf_saida", T, C::Texto),
        col("memObsObrigatoriasNota", "obs_obrigatorias_nota", T, C::Texto),
        col("dlcbTabelaIBPT", "tabela_ibpt_id", V, C::Chave),
        col("chkEnviarXMLNFePorEmail", "enviar_xml_nfe_por_email", B, C::Marcado),
        col("edtObsNota1", "ALinhaComV1", T, C::Texto),
        col("edtObsNota2", "ALinhaComV2", T, C::Texto),
        col("edtObsNota3", "ALinhaComV3", T, C::Texto),
        col("edtObsNota4", "ALinhaComV4", T, C::Texto),
        col("edtObsNota5", "ALinhaComV5", T, C::Texto),
        col("edtPastaXMLWSNFe", "pasta_xml_ws", T, C::Texto),
        padrao(col("cboTipoNotaPadraoEmissaoNFeDevolucao", "tn_dev_venda", I, C::TipoNota), 3),
        col("chkEmitirNFeDevAuto", "emitir_nfe_dev_venda_auto", B, C::Marcado),
        padrao(col("cboTipoNotaPadraoEmissaoCFeComplCX", "TN_OUTRAS", I, C::TipoNota), 7),
        // --- Faturamento, MDF-e
        col("cboVersaoLayoutMDFe", "layout_mdfe", I, C::LayoutMdfe),
        est("edtPastaSchemasMDFe", "MDFe.pasta_schemas", T, GetPastaSchemasPadrao(), C::Texto, 6),
        col("cboAmbienteMDFe", "ambiente_mdfe", I, C::Indice, 1),
        col("cboDamdfe", "forma_damdfe", I, C::Indice, 1),
        est("edtNumCopiasDAMDFE", "MDFe.QtdeCopias_DAMDFE", I, 1, C::Inteiro, 3),
        col("edtSerieContingMDFe", "num_serie_conting_mdfe", I, C::Inteiro),
        col("edtPastaXMLWSMDFe", "pasta_xml_ws_mdfe", T, C::Texto),
        col("edtWebserviceConsultaMDFeQRCode", "mdfe_ws_cons_qrcode", T, C::Texto),
        // --- Faturamento, MF-e/CF-e and NFC-e
        est("edtPastaSchemasCFe", "CFe.pasta_schemas", T, QString(), C::Texto, 22),
        est("edtPastaXMLCFe", "CFe.pasta_xml_ws", T, QString(), C::Texto, 23),
        col("edtCodAtivacaoMFe", "codigo_ativacao_mfe", T, C::Texto),
        col("cboVersaoLayoutMFe", "versao_layout_mfe_cfe", T, C::VersaoLayoutMFe),
        col("memCodigoAssinaturaAC", "assinatura_ac", T, C::Texto),
        col("edtChaveAcessoValidador", "chave_acesso_validador", T, C::Texto),
        col("edtNFCeCSC", "nfce_csc", T, C::Texto),
        col("edtNFCeIdToken", "nfce_id_token", I, C::Inteiro),
        col("edtSerieDefaultNFCe", "nfce_serie", I, C::Inteiro),
        col("cboAmbienteNFCe", "nfce_ambiente", I, C::Indice, 1),
        col("cboUFSefazNFCe", "nfce_uf_sefaz", T, C::UF),
        col("edtWebserviceConsultaNFCeProd", "nfce_ws_cons_prod", T, C::Texto),
        col("edtWebserviceConsultaNFCeHom", "nfce_ws_cons_hom", T, C::Texto),
        col("edtWebserviceConsultaNFCeQRCodeChave", "nfce_ws_cons_qrcode_chave", T, C::Texto),
        col("edtPastaXMLWSNFCe", "pasta_xml_ws_nfce", T, C::Texto),
        // --- Financeiro
        col("edtMultaPorAtraso", "NPercMulta", R, C::Real),
        col("edtJurosMora", "NJurosMora", R, C::Real),
        col("chkBaixarTitulosAuto", "LBaixaAuto", B, C::Marcado),
        col("edtDiasBxAuto", "NDiasBxAuto", I, C::Inteiro),
        col("cboContaBxAuto", "Bx_Conta_ID", V, C::ContaBxAuto),
        col("chkBloquearContaAuto", "BloquearContaAutoNDiasAtraso", B, C::Marcado),
        col("edtDiasBloqueioCliente", "dias_atraso_contas", I, C::Inteiro),
        col("chkControlarCredito", "controlar_credito", B, C::Marcado),
        est("cboSituacoesBaixaTitulos", "Miscelaneas.SituacaoPadrao", I,
            local.ReadIntegerDef(QStringLiteral("Miscelaneas.SituacaoPadrao")), C::Indice, 7),
        col("edtSituacao1", "ASituacao1", T, C::Texto),
        col("edtSituacao2", "ASituacao2", T, C::Texto),
        col("edtSituacao3", "ASituacao3", T, C::Texto),
        col("edtSituacao4", "ASituacao4", T, C::Texto),
        col("edtSituacao5", "ASituacao5", T, C::Texto),
        col("memMalaDireta1", "cobranca_1", T, C::Texto),
        col("memMalaDireta2", "cobranca_2", T, C::Texto),
        col("memMalaDireta3", "cobranca_3", T, C::Texto),
        col("memMalaDireta4", "cobranca_4", T, C::Texto),
        col("chkCheque", "ATiposDoc", T, C::LetraTiposDoc),
        col("chkDuplicata", "ATiposDoc", T, C::LetraTiposDoc),
        col("chkCartao", "ATiposDoc", T, C::LetraTiposDoc),
        col("chkBoleto", "ATiposDoc", T, C::LetraTiposDoc),
        col("chkOutro", "ATiposDoc", T, C::LetraTiposDoc),
        col("chkFatura", "ATiposDoc", T, C::LetraTiposDoc),
        col("memObsAdicParaDuplicata", "Obs_Default_Duplicata", T, C::Texto),
        col("edtCodigoAgenteCobranca", "agente_cobranca_emissao_boleto", I, C::AgenteCobranca),
        est("edtArquivoBoletoFastResport", "Boletos.ArquivoBoletoFastReport", T,
            ProgramFolder() + QStringLiteral("BoletoFR.fr3"), C::Texto, 21),
        col("chkImprimirSaldoCreditoNoCompCredito", "imp_saldo_credito_comp_credito", B, C::Marcado),
        col("chkMascararCPFCNPJCompCredito", "mascarar_cpf_cnpj_comp_credito", B, C::Marcado),
        col("chkPermiteConverterValorExcedenteEmCredito", "perm_adiant_rec_titulos", B, C::Marcado),
        col("dlcbCategoriaDespesasComissoes", "id_categoria_comissoes", V, C::Chave),
        col("dlcbCategoriaCompras", "categoria_id_compras", V, C::Chave),
        col("dlcbBancoPadrao", "cod_banco_padrao", V, C::Chave),
        // --- Customização
        col("chkPermiteEstoqueNegativo", "lvendersemestoque", B, C::Marcado),
        col("chkPermitirEmitirNFe", "emite_nfe", B, C::Marcado),
        col("chkPermitirFazerPV", "permite_fz_pre_vendas", B, C::Marcado),
        col("chkPermitirFazerDAV", "permite_fz_dav", B, C::Marcado),
        col("chkRecomporGT", "recompor_gt", B, C::Marcado),
        col("chkBloquearEstoqueMarcPreco", "bloq_estoq_marc_prc", B, C::Marcado),
        col("chkAlterarPrCprCalculaPrVda", "alt_pr_cpr_calc_pr_vda", B, C::Marcado),
        col("chkVincularVendedorAoCliente", "travar_vdr_cliente", B, C::MarcadoCliente),
        col("chkDigVerificador", "LDIGITO_VERIFICADOR", B, C::Marcado),
        col("chkManterCompatibilidadePreco", "compat_precos", B, C::Marcado),
        col("chkPrecoAVAuto", "preco_av_auto", B, C::Marcado),
        col("chkPermitirManutEstoq", "perm_manut_estoq", B, C::Marcado),
        col("chkPermitirTransfEstoqueSetores", "perm_transf_estoq_setores", B, C::Marcado),
        col("chkPermitirEmissaoDeRomaneio", "permite_emissao_romaneio", B, C::Marcado),
        col("chkTemCotacaoOnLine", "tem_cotacao_on_line", B, C::Marcado),
        col("cboTabelaPrecosCupom", "tabela_preco_cupom", I, C::Indice),
        col("cboLayoutEtiqueta", "layout_etiqueta", I, C::Indice),
        col("cboCodIndentServidorFotos", "cod_ident_servidor_fotos", I, C::CodIdentServidorFotos),
        col("chkUsaServidorFotosCompartilhado", "usa_servidor_fotos_compart", B, C::Marcado),
        col("chkTemIntegracaoWms", "tem_integracao_wms", B, C::Marcado),
        col("chkTemSeparacaoMercadoriasWms", "tem_separacao_mercadorias_wms", B, C::Marcado),
        col("chkTemConferenciaMercadoriasWms", "tem_conferencia_mercadorias_wms", B, C::Marcado),
        col("cboModeloDAV", "modelo_pedido", I, C::ModeloImpressao),
        col("cboModeloDAVEmail", "modelo_pedido_email", I, C::ModeloImpressao),
        col("cboModeloPreVenda", "modelo_pre_venda", I, C::ModeloImpressao),
        col("cboModeloPreVendaEmail", "modelo_pre_venda_email", I, C::ModeloImpressao),
        col("cboModeloOrcamento", "modelo_orcamento", I, C::ModeloImpressao),
        col("cboModeloOrcamentoEmail", "modelo_orcamento_email", I, C::ModeloImpressao),
        col("cboModeloRomaneioSeparacao", "modelo_romaneio_separacao", I, C::ModeloImpressao),
        col("cboModeloServiceOS", "modelo_service_os", I, C::ModeloImpressao),
        col("cboModeloServiceOSEmail", "modelo_service_os_email", I, C::ModeloImpressao),
        col("cboModeloServiceOrcamento", "modelo_service_orcamento", I, C::ModeloImpressao),
        col("cboModeloServiceOrcamentoEmail", "modelo_service_orcamento_email", I,
            C::ModeloImpressao),
        col("cboModeloCarne", "modelo_carne", I, C::ModeloImpressao),
        // --- Reforma Tributária
        col("edtAliqBaseIBSUF", "aliq_base_ibs_uf", R, C::Real),
        col("edtAliqBaseCBS", "aliq_base_cbs", R, C::Real),
        col("edtAliqBaseIBSMun", "aliq_base_ibs_mun", R, C::Real),
    };

    // --- Email: three groups alike
    const char *const sufixos[][2] = {{"Geral", "geral"}, {"NFe", "nfe"}, {"Boleto", "boleto"}};
    // Column prefixes and types of one e-mail account; each prefix is joined to a group suffix
    // below.
    const struct
    {
        const char *controle;
        const char *coluna;
        TTipo tipo;
        TConversao conversao;
    } conta[] = {
        {"edtServidorSMTP", "smtpserver_", T, C::Texto},
        {"edtPortaSMTP", "smtpserverport_", I, C::Inteiro},
        {"edtContaEmail", "email_", T, C::Texto},
        {"edtUsuarioEmail", "usuarioemail_", T, C::Texto},
        {"edtSenhaEmail", "senhaemail_", T, C::Texto},
        {"edtNomeAmigavel", "nome_amigavel_email_", T, C::Texto},
        {"chkRequerAutenticacao", "requer_autenticacao_", B, C::Marcado},
        {"cboTipoCriptografia", "tipocriptografia_", I, C::Indice},
    };
    // Three groups by eight fields give 24 rows: for example, edtServidorSMTP with the suffix
    // Geral becomes control edtServidorSMTPGeral on column smtpserver_geral.
    for (const auto &sufixo : sufixos) {
        for (const auto &c : conta) {
            // email is called with empty names only to get the column origin and the ContasEmail
            // step; both names are set right after.
            TItemMapa item = email("", "", c.tipo, c.conversao);
            item.controle = QString::fromLatin1(c.controle) + QLatin1String(sufixo[0]);
            item.chave = QString::fromLatin1(c.coluna) + QLatin1String(sufixo[1]);
            m.push_back(item);
        }
    }
    return m;
}

// --- print models ------------------------------------------------------------------------------

struct TMapaConfiguracoes::TModelo
{
    // Parameter-row column of the model, matched without regard to case by Modelo.
    const char *coluna;
    const char *chaveLocalLeitura; // the switch the model is read under
    // Local key, under Miscelaneas., that the model number is read from when the read switch is
    // on.
    const char *modeloLeitura;
    // Model number used when the read key holds none.
    int padrao;
    const char *chaveLocal; // the switch and key the model is written to
    // Local key, under Miscelaneas., that the chosen index is written to when the write switch is
    // on.
    const char *modelo;
};

// Linear, case-insensitive search over a static table expanded from MDFE_CONFIG_PRINT_MODELS; null
// when no row names the column. ValorArmazenado and SalvarItem use the result directly, so every
// ModeloImpressao column of the map must appear in that list.
const TMapaConfiguracoes::TModelo *TMapaConfiguracoes::Modelo(const QString &coluna)
{
// Keeps the column, the two local switches, the two keys and the default of each model entry; the
// getter and setter arguments are dropped.
#define MDFE_MAPA_MODELO(Getter, Setter, Column, GetSwitch, GetKey, GetDefault, SetSwitch, SetKey) \
    {Column, GetSwitch, GetKey, GetDefault, SetSwitch, SetKey},
    static const TModelo modelos[] = {MDFE_CONFIG_PRINT_MODELS(MDFE_MAPA_MODELO)};
#undef MDFE_MAPA_MODELO
    for (const TModelo &m : modelos) {
        if (coluna.compare(QLatin1String(m.coluna), Qt::CaseInsensitive) == 0)
            return &m;
    }
    return nullptr;
}

namespace {

// Prefixes a key with the Miscelaneas section of the local config.
QString miscelaneas(const char *chave)
{
    return QStringLiteral("Miscelaneas.") + QLatin1String(chave);
}

// Two keys compare as numbers when both are numbers (a bank code "001" and
// a stored 1), else as texts.
bool mesmaChave(const QVariant &a, const QVariant &b)
{
    // Two nulls match; a null never matches a value.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false;
    bool okB = false;
    // Whitespace is trimmed only for the numeric test; texts compare untrimmed. For example, " 1"
    // and "001" match as 1, but "A " and "A" do not.
    const qlonglong na = a.toString().trimmed().toLongLong(&okA);
    const qlonglong nb = b.toString().trimmed().toLongLong(&okB);
    if (okA && okB)
        return na == nb;
    return a.toString() == b.toString();
}

// Index of the first entry whose data matches the key; -1 when none matches, which clears the
// combo's selection.
int entradaComChave(const QComboBox *combo, const QVariant &chave)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (mesmaChave(combo->itemData(i), chave))
            return i;
    }
    return -1;
}

void selecionar(QComboBox *combo, int indice)
{
    // An index outside the list, such as a stored 0 with an offset of 1 giving -1, clears the
    // selection instead of picking an entry.
    combo->setCurrentIndex(indice >= 0 && indice < combo->count() ? indice : -1);
}

QString textoDe(const QWidget *controle)
{
    // Only plain-text memos and line edits hold text here; for any other control the text is
    // empty.
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(controle))
        return memo->toPlainText();
    if (auto *edit = qobject_cast<const QLineEdit *>(controle))
        return edit->text();
    return QString();
}

void mostrarTexto(QWidget *controle, const QString &texto)
{
    // Any other control kind, or a null control, is left as it is.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(controle))
        memo->setPlainText(texto);
    else if (auto *edit = qobject_cast<QLineEdit *>(controle))
        edit->setText(texto);
}

// A memo takes no more than `maximo` characters: what would pass it is
// refused as it is typed or pasted, keeping the text it had.
void limitarMemo(QPlainTextEdit *memo, int maximo)
{
    // The limit is kept as a property, so a later call only changes it; the flag makes sure a memo
    // gets one handler however often it is limited.
    memo->setProperty("mdfeTextoMaximo", maximo);
    if (memo->property("mdfeLimitado").toBool())
        return;
    memo->setProperty("mdfeLimitado", true);
    // The last accepted text, restored whenever an edit goes over the limit.
    memo->setProperty("mdfeTextoAnterior", memo->toPlainText());
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const int limite = memo->property("mdfeTextoMaximo").toInt();
        const QString texto = memo->toPlainText();
        if (texto.size() <= limite) {
            memo->setProperty("mdfeTextoAnterior", texto);
            return;
        }
        const QString anterior = memo->property("mdfeTextoAnterior").toString();
        // The cursor moves back by the number of characters the refused edit added. For example,
        // 10 characters pasted at position 20 leave the cursor at 30, and it returns to 20 once
        // the old text is back.
        const int posicao = std::max(0, memo->textCursor().position() - int(texto.size() - anterior.size()));
        // Blocks textChanged while the old text goes back, so the handler does not run on its own
        // restore.
        const QSignalBlocker bloqueio(memo);
        memo->setPlainText(anterior);
        QTextCursor cursor = memo->textCursor();
        // Clamped to the length of the restored text.
        cursor.setPosition(std::min(posicao, int(anterior.size())));
        memo->setTextCursor(cursor);
    });
}

// The letter stored in ATiposDoc for each document-type check; the letters are written in this
// order, so Cheque and Boleto give "CB".
const char *const kLetrasTiposDoc[][2] = {{"C", "chkCheque"}, {"D", "chkDuplicata"}, {"T", "chkCartao"},
                                   {"B", "chkBoleto"}, {"O", "chkOutro"},     {"F", "chkFatura"}};

} // namespace

// --- the engine ----------------------------------------------------------------------------------

TMapaConfiguracoes::TMapaConfiguracoes(QWidget *raiz, TConfig &config, TLocalConfig &local,
                                       TConsultas consultas)
    : m_raiz(raiz)
    , m_config(config)
    , m_local(local)
    , m_consultas(std::move(consultas))
    , m_itens(Mapa())
{}

// Searches the whole tree below the root by object name; null when no control has that name.
QWidget *TMapaConfiguracoes::Controle(const QString &nome) const
{
    return m_raiz->findChild<QWidget *>(nome);
}

QVariant TMapaConfiguracoes::ValorArmazenado(const TItemMapa &item) const
{
    // A print model may come from the station instead of the column: when its read switch is on,
    // the station's model number, or the model's default, is returned.
    if (item.conversao == TConversao::ModeloImpressao) {
        const TModelo *modelo = Modelo(item.chave);
        // What the printing reads: the e-mail quotations read the printed
        // quotation's keys though they write their own.
        if (m_local.ReadBool(miscelaneas(modelo->chaveLocalLeitura), false))
            return m_local.ReadInteger(miscelaneas(modelo->modeloLeitura), modelo->padrao);
    }
    // Station rows read the local config with padrao as their default; Real and Variante station
    // rows fall through to the string read.
    if (item.origem == TOrigem::Estacao) {
        switch (item.tipo) {
        case TTipo::Booleano:
            return m_local.ReadBool(item.chave, item.padrao.toBool());
        case TTipo::Inteiro:
            return m_local.ReadInteger(item.chave, item.padrao.toInt());
        default:
            return m_local.ReadString(item.chave, item.padrao.toString());
        }
    }
    // Column rows read the current row of the parameter dataset; only Variante keeps a null as
    // null, while the other types take whatever the field's typed getter gives.
    const platform::db::Field *campo = m_config.Tab_Param()->fieldByName(item.chave);
    switch (item.tipo) {
    case TTipo::Booleano:
        return campo->asBoolean();
    case TTipo::Inteiro:
        return campo->asInteger();
    case TTipo::Real:
        return campo->asFloat();
    case TTipo::Texto:
        return campo->asString();
    case TTipo::Variante:
        return campo->isNull() ? QVariant() : campo->value();
    }
    return QVariant();
}

// Loads in table order, so a control named on two rows ends with the later row's effect. The first
// missing control throws, leaving the controls before it already loaded.
void TMapaConfiguracoes::Carregar()
{
    for (const TItemMapa &item : m_itens)
        CarregarItem(item);
}

// Caps text input at the column's declared size, or at kTextoEstacao for station keys; columns
// that are not strings get no cap.
void TMapaConfiguracoes::LimitarTexto(const TItemMapa &item, QWidget *controle)
{
    int maximo = kTextoEstacao;
    if (item.origem == TOrigem::Coluna) {
        const platform::db::Field *campo = m_config.Tab_Param()->fieldByName(item.chave);
        // Text blobs take any length.
        if (campo->dataType() != platform::db::FieldType::String)
            return;
        maximo = campo->size();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(controle))
        edit->setMaxLength(std::min(edit->maxLength(), maximo));
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(controle))
        limitarMemo(memo, maximo);
}

// Works in two passes: the conversion first shapes the control (edit style, alignment, digits,
// decimals, text cap), then the stored value is put into it. Each conversion expects one control
// kind: checks for Marcado and LetraTiposDoc, combos for the index and key kinds, and
// TkxCustomEdit for numbers.
void TMapaConfiguracoes::CarregarItem(const TItemMapa &item)
{
    using C = TConversao;
    QWidget *controle = Controle(item.controle);
    if (!controle)
        throw Exception(QStringLiteral("Controle %1 não encontrado").arg(item.controle));
    auto *check = qobject_cast<QCheckBox *>(controle);
    auto *combo = qobject_cast<QComboBox *>(controle);
    auto *edit = qobject_cast<TkxCustomEdit *>(controle);

    switch (item.conversao) {
    case C::Inteiro:
    case C::ApenasPositivo:
    case C::QtdeDigCodProduto:
    case C::AgenteCobranca:
    case C::FornecedorDaeSt:
    case C::VendedorOnline:
        edit->SetEditStyle(esInteger);
        edit->SetAlignment(taRightJustify);
        edit->setMaxLength(kDigitosInteiro);
        break;
    case C::Real:
    case C::SomenteLeitura:
        edit->SetEditStyle(esFloat);
        // A decimal count already set on the edit is kept; only an edit with none gets two places.
        if (edit->DecimalPlaces() == 0)
            edit->SetDecimalPlaces(2);
        break;
    case C::Texto:
        LimitarTexto(item, controle);
        break;
    default:
        break;
    }

    const QVariant valor = ValorArmazenado(item);
    switch (item.conversao) {
    case C::Marcado:
        check->setChecked(valor.toBool());
        break;
    case C::MarcadoCliente:
        // The check takes the config's own getters rather than the column read, choosing by column
        // name between usa_tabela_precos and travar_vdr_cliente.
        check->setChecked(item.chave.compare(QLatin1String("usa_tabela_precos"), Qt::CaseInsensitive)
                                  == 0
                              ? m_config.IsUsaTabelaPrecos()
                              : m_config.IsTravarVdrCliente());
        break;
    case C::Inteiro:
    case C::QtdeDigCodProduto:
        edit->SetAsInteger(valor.toLongLong());
        break;
    case C::Real:
    case C::SomenteLeitura:
        edit->SetAsFloat(valor.toDouble());
        break;
    case C::Texto:
        mostrarTexto(controle, valor.toString());
        break;
    case C::Indice:
    case C::CodIdentServidorFotos:
    case C::ModeloImpressao:
        // The stored number minus the offset: for example, ambiente 2 with offset 1 selects index
        // 1.
        selecionar(combo, valor.toInt() - item.deslocamento);
        break;
    case C::Chave:
    case C::TipoNota:
        // Selects by matching entry data, so the combo must already hold its keys when this runs.
        combo->setCurrentIndex(entradaComChave(combo, valor));
        break;
    case C::ContaBxAuto:
        // With no stored account the first entry is selected; saving maps index 0 back to null, so
        // entry 0 stands for "none".
        combo->setCurrentIndex(valor.isNull() ? (combo->count() > 0 ? 0 : -1)
                                              : entradaComChave(combo, valor));
        break;
    case C::ApenasPositivo:
        // Zero or less leaves the edit as it was; ValorDoControle then saves nothing unless a
        // positive number is typed.
        if (valor.toInt() > 0)
            edit->SetAsInteger(valor.toInt());
        break;
    case C::LetraTiposDoc:
        // Sets only the letter of this row's control: a stored "CDB" checks chkCheque,
        // chkDuplicata and chkBoleto as their rows load.
        for (const auto &letra : kLetrasTiposDoc) {
            if (item.controle == QLatin1String(letra[1]))
                check->setChecked(valor.toString().contains(QLatin1String(letra[0])));
        }
        break;
    case C::ProdutosPorReferencia:
        // The reference column picks index 1 or 0; the bar-code station row loads later and
        // switches to index 2 when it is on, so it wins.
        combo->setCurrentIndex(valor.toBool() ? 1 : 0);
        break;
    case C::ProdutosPorCodBarras:
        if (valor.toBool())
            combo->setCurrentIndex(2);
        break;
    case C::UF:
        combo->setCurrentIndex(TUFs::IndiceDaUF(valor.toString()));
        break;
    case C::Frete:
        // Stored freight modes above 2 show as the fourth entry, which saves as 9; for example, 9
        // loads as index 3 and saves back as 9, while 0 to 2 map straight through.
        selecionar(combo, valor.toInt() > 2 ? 3 : valor.toInt());
        break;
    case C::TipoAtlzPreco:
        // Only "D" selects the second entry; anything else, including empty text, shows the first
        // entry, which saves as "M".
        combo->setCurrentIndex(valor.toString() == QLatin1String("D") ? 1 : 0);
        break;
    case C::VersaoLayoutMFe:
        // Exact text match; an unknown version gives -1 and no selection, which then saves as
        // empty text.
        combo->setCurrentIndex(combo->findText(valor.toString(), Qt::MatchExactly));
        break;
    case C::LayoutNfe:
        // NF-e layouts start at 5 (index = value − 5) and MDF-e layouts at 3; a number below that
        // clears the selection.
        selecionar(combo, m_config.GetLayoutNfe() - 5);
        break;
    case C::LayoutMdfe:
        selecionar(combo, m_config.GetLayoutMdfe() - 3);
        break;
    case C::AgenteCobranca:
        CarregarCodigoComNome(edit, valor.toLongLong(), QStringLiteral("edtNomeAgenteCobranca"),
                              [this](qint64 codigo) {
                                  // The name comes from the injected query, or stays empty when
                                  // none was given.
                                  return m_consultas.nomeAgenteCobranca
                                             ? m_consultas.nomeAgenteCobranca(int(codigo))
                                             : QString();
                              });
        break;
    case C::FornecedorDaeSt:
        CarregarCodigoComNome(edit, valor.toLongLong(), QStringLiteral("edtNomeFornecedorDAE_ST"),
                              [this](qint64 codigo) {
                                  return m_consultas.nomeFornecedor ? m_consultas.nomeFornecedor(codigo)
                                                                    : QString();
                              });
        break;
    case C::VendedorOnline:
        // A null vendor leaves the edit as it was; otherwise the code is shown and the injected
        // lookup runs when it is set.
        if (!valor.isNull()) {
            edit->SetAsInteger(valor.toLongLong());
            if (m_consultas.buscarVendedorOnline)
                m_consultas.buscarVendedorOnline();
        }
        break;
    }
}

// Codes below 1 clear the edit and leave the name control untouched; otherwise the code is shown
// and the looked-up name goes into the named control, if that control exists.
void TMapaConfiguracoes::CarregarCodigoComNome(TkxCustomEdit *edit, qint64 codigo,
                                               const QString &campoNome,
                                               const std::function<QString(qint64)> &nome)
{
    if (codigo < 1) {
        edit->clear();
        return;
    }
    edit->SetAsInteger(codigo);
    mostrarTexto(Controle(campoNome), nome(codigo));
}

// Builds the ATiposDoc text from the checks in table order; a missing check counts as unchecked.
QString TMapaConfiguracoes::TiposDocMarcados() const
{
    QString letras;
    for (const auto &letra : kLetrasTiposDoc) {
        if (auto *check = m_raiz->findChild<QCheckBox *>(QLatin1String(letra[1]));
            check && check->isChecked())
            letras += QLatin1String(letra[0]);
    }
    return letras;
}

// Reads a control back in its stored form. std::nullopt means the stored value is left alone,
// while a null QVariant means null is stored.
std::optional<QVariant> TMapaConfiguracoes::ValorDoControle(const TItemMapa &item) const
{
    using C = TConversao;
    QWidget *controle = Controle(item.controle);
    auto *check = qobject_cast<QCheckBox *>(controle);
    auto *combo = qobject_cast<QComboBox *>(controle);
    auto *edit = qobject_cast<TkxCustomEdit *>(controle);

    switch (item.conversao) {
    case C::Marcado:
    case C::MarcadoCliente:
        return check->isChecked();
    case C::Inteiro:
    case C::QtdeDigCodProduto:
        return int(edit->GetAsInteger());
    case C::Real:
        return edit->GetAsFloat();
    case C::Texto:
        return textoDe(controle);
    case C::Indice:
        // The index plus the offset, the reverse of loading: index 0 with offset -1 stores -1.
        return combo->currentIndex() + item.deslocamento;
    case C::Chave:
        // No selection stores null; otherwise the entry's key is stored.
        return combo->currentIndex() < 0 ? QVariant() : combo->currentData();
    case C::SomenteLeitura:
        // Read-only values are shown but never written back.
        return std::nullopt;
    case C::ApenasPositivo:
    case C::AgenteCobranca:
        // Zero or an empty edit keeps the stored value rather than storing 0.
        if (edit->GetAsInteger() > 0)
            return int(edit->GetAsInteger());
        return std::nullopt;
    case C::FornecedorDaeSt:
        if (edit->GetAsInteger() > 0)
            return QVariant(qint64(edit->GetAsInteger()));
        return std::nullopt;
    case C::VendedorOnline:
        // An empty edit stores null, unlike the other code edits, which keep the stored value.
        if (edit->text().trimmed().isEmpty())
            return QVariant();
        return QVariant(qint64(edit->GetAsInteger()));
    case C::LetraTiposDoc:
        return TiposDocMarcados();
    case C::ProdutosPorReferencia:
        // Each of the two rows on cboLocalizarProdutosPor saves its own flag: index 1 sets the
        // reference column, index 2 the bar-code key, and index 0 clears both.
        return combo->currentIndex() == 1;
    case C::ProdutosPorCodBarras:
        return combo->currentIndex() == 2;
    case C::UF:
        // A state the list does not hold keeps what is stored.
        if (combo->currentIndex() < 0)
            return std::nullopt;
        return TUFs::UFPorIndice(combo->currentIndex());
    case C::TipoNota:
        // Index 0 or no selection stores the row's fixed default instead of entry 0's data.
        return combo->currentIndex() <= 0 ? item.padrao : combo->currentData();
    case C::ContaBxAuto:
        return combo->currentIndex() <= 0 ? QVariant() : combo->currentData();
    case C::Frete:
        return combo->currentIndex() == 3 ? 9 : combo->currentIndex();
    case C::TipoAtlzPreco:
        return combo->currentIndex() == 1 ? QStringLiteral("D") : QStringLiteral("M");
    case C::VersaoLayoutMFe:
        return combo->currentIndex() < 0 ? QString() : combo->currentText();
    case C::LayoutNfe:
        return combo->currentIndex() + 5;
    case C::LayoutMdfe:
        return combo->currentIndex() + 3;
    case C::CodIdentServidorFotos: {
        // With the shared photo server checked, the code is stored as 0 whatever the combo shows.
        auto *compartilhado = m_raiz->findChild<QCheckBox *>(
            QStringLiteral("chkUsaServidorFotosCompartilhado"));
        if (compartilhado && compartilhado->isChecked())
            return 0;
        return combo->currentIndex();
    }
    case C::ModeloImpressao:
        // A model the list does not show keeps what is stored.
        if (combo->currentIndex() < 0)
            return std::nullopt;
        return combo->currentIndex();
    }
    return std::nullopt;
}

// Writes into the current row of the parameter dataset with the setter of the row's type; Variante
// writes the QVariant as it is, so a null stays null.
void TMapaConfiguracoes::Escrever(const TItemMapa &item, const QVariant &valor)
{
    platform::db::Field *campo = m_config.Tab_Param()->fieldByName(item.chave);
    switch (item.tipo) {
    case TTipo::Booleano:
        campo->setAsBoolean(valor.toBool());
        break;
    case TTipo::Inteiro:
        campo->setAsInteger(valor.toInt());
        break;
    case TTipo::Real:
        campo->setAsFloat(valor.toDouble());
        break;
    case TTipo::Texto:
        campo->setAsString(valor.toString());
        break;
    case TTipo::Variante:
        campo->setValue(valor);
        break;
    }
}

void TMapaConfiguracoes::SalvarItem(const TItemMapa &item, std::vector<TGravacaoEstacao> &estacao)
{
    // No value from the control means the row is skipped entirely.
    const std::optional<QVariant> valor = ValorDoControle(item);
    if (!valor)
        return;
    switch (item.conversao) {
    case TConversao::QtdeDigCodProduto:
        // Only a change goes through the setter, which checks it against the
        // products already registered.
        if (valor->toInt() != m_config.GetQtdeDigCodProduto())
            m_config.SetQtdeDigCodProduto(valor->toInt());
        return;
    // Layout values go through the config's setters and never reach Escrever.
    case TConversao::LayoutNfe:
        m_config.SetLayoutNfe(valor->toInt());
        return;
    case TConversao::LayoutMdfe:
        m_config.SetLayoutMdfe(valor->toInt());
        return;
    case TConversao::ModeloImpressao: {
        const TModelo *modelo = Modelo(item.chave);
        // With the model's write switch on, the index goes to the station key, appended with order
        // 0, and the column is not written.
        if (m_local.ReadBool(miscelaneas(modelo->chaveLocal), false)) {
            estacao.push_back({0, miscelaneas(modelo->modelo), *valor, TTipo::Inteiro});
            return;
        }
        break;
    }
    default:
        break;
    }
    Escrever(item, *valor);
}

// Writes only the column rows of one step; station rows are left to ValoresEstacao, and print
// models sent to the station are appended to estacao for the caller to write.
void TMapaConfiguracoes::SalvarLinha(TPasso passo, std::vector<TGravacaoEstacao> &estacao)
{
    for (const TItemMapa &item : m_itens) {
        if (item.passo == passo && item.origem == TOrigem::Coluna)
            SalvarItem(item, estacao);
    }
}

// Collects the station rows' control values without writing them; rows whose control yields no
// value are left out.
std::vector<TGravacaoEstacao> TMapaConfiguracoes::ValoresEstacao() const
{
    std::vector<TGravacaoEstacao> valores;
    for (const TItemMapa &item : m_itens) {
        if (item.origem != TOrigem::Estacao)
            continue;
        if (const std::optional<QVariant> valor = ValorDoControle(item))
            valores.push_back({item.ordem, item.chave, *valor, item.tipo});
    }
    // stable_sort keeps table order among rows with equal order numbers.
    std::stable_sort(valores.begin(), valores.end(),
                     [](const TGravacaoEstacao &a, const TGravacaoEstacao &b) {
                         return a.ordem < b.ordem;
                     });
    return valores;
}

// Writes in the given order, by type: booleans and integers use their own writers, and every other
// type is written as a string.
void TMapaConfiguracoes::GravarEstacao(const std::vector<TGravacaoEstacao> &valores)
{
    for (const TGravacaoEstacao &v : valores) {
        switch (v.tipo) {
        case TTipo::Booleano:
            m_local.WriteBool(v.chave, v.valor.toBool());
            break;
        case TTipo::Inteiro:
            m_local.WriteInteger(v.chave, v.valor.toInt());
            break;
        default:
            m_local.WriteString(v.chave, v.valor.toString());
            break;
        }
    }
}

} // namespace mapaconfig
