/*
 * Builds a plain-text report of the system settings. Texto opens two one-row queries, the settings
 * row (tabparam) and the last-numbers row (ultimos_numeros), and hands them with the station
 * settings to a TRelatorio. Its Basicas and then Locais walk the settings in a fixed order and
 * append one or more lines per setting to a shared line list. Texto joins those lines with CRLF,
 * and Gerar writes the result as a Latin-1 file in the program folder. NomeDoClientePorCodigo maps
 * a customisation code to a customer name from the kClientes table; the report uses it in its
 * legends and labels.
 */
#include "src/registers/uRelConfigSistema.h"

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"
#include "platform/db/Field.h"
#include "src/data/IConsulta.h"
#include "src/data/uImpressoraConfig.h"
#include "src/data/uLocalConfig.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>

#include <iterator>

namespace {

// The customers for whom customisation codes 1 to 41 were made; a code
// marked unused is listed as such in the report's legend.
struct TClientePersonalizado
{
    // Name shown in the customisation legend and returned by NomeDoClientePorCodigo.
    const char *nome;
    // When true, the legend line gets " (Sem uso)" after the name.
    bool semUso;
};

// Indexed by customisation code minus one, so code 1 is entry 0. NomeDoClientePorCodigo accepts
// every code from 1 up to the table's size.
const TClientePersonalizado kClientes[] = {
    {"Casa Aurora", false},
    {"Distribuidora Boa Vista", false},
    {"Comercial Serra Azul", false},
    {"Mercantil Rio Claro", false},
    {"Atacado Sol Nascente", true},
    {"Materiais Vale Verde", false},
    {"Loja Estrela Guia", false},
    {"Supermercado Bom Preço", false},
    {"Ferragens Pioneira", true},
    {"Auto Peças Rota Sul", false},
    {"Magazine Primavera", false},
    {"Armazém Três Irmãos", false},
    {"Papelaria Central", true},
    {"Agropecuária Campo Bom", false},
    {"Tecidos Nova Era", false},
    {"Móveis Horizonte", false},
    {"Elétrica Faísca", false},
    {"Farmácia Vida Plena", true},
    {"Construtora Alicerce", false},
    {"Calçados Passo Firme", false},
    {"Informática Byte Certo", false},
    {"Embalagens Pacote", false},
    {"Distribuidora Litoral", false},
    {"Comercial Ipê Amarelo", true},
    {"Tintas Arco-Íris", false},
    {"Peças Motor Forte", false},
    {"Utilidades Lar Doce", false},
    {"Atacadão Econômico", false},
    {"Madeireira Cedro", false},
    {"Vidraçaria Cristal", true},
    {"Hidráulica Fonte", false},
    {"Bazar Estação", false},
    {"Cerealista Grão de Ouro", false},
    {"Livraria Saber", false},
    {"Ótica Visão Clara", true},
    {"Pneus Roda Viva", false},
    {"Confecções Fio Nobre", false},
    {"Açougue Boi Bravo", false},
    {"Padaria Trigo Bom", false},
    {"Sorveteria Polo Norte", false},
    {"Mercearia Esquina", false},
};

// Yes/no text for a boolean setting: true gives "Sim", false gives "Não".
QString simNao(bool valor)
{
    return valor ? QStringLiteral("Sim") : QStringLiteral("Não");
}

// Percentage with two decimals followed by a percent sign; used for most of the percentage columns
// of the settings row.
QString pct(double valor)
{
    return Format(QStringLiteral("%.2f %%"), {valor});
}

// Monetary value with two decimals through Format's money conversion; used for the billing limits
// and the CPF/CNPJ threshold.
QString dinheiro(double valor)
{
    return Format(QStringLiteral("%.2m"), {valor});
}

QString numero(int valor)
{
    return QString::number(valor);
}

// Collects the report lines. Every helper appends to m_linhas, so the order of calls is the order
// of the report. Montar does not clear the list, so a second call on the same object appends the
// whole report again.
class TRelatorio
{
public:
    // Keeps references only. The two queries must already sit on their row and must outlive the
    // object; Texto keeps them alive for the whole expression.
    TRelatorio(IConsulta &param, IConsulta &numeros, TLocalConfig &local)
        : m_param(param)
        , m_numeros(numeros)
        , m_local(local)
    {}

    QStringList Montar();

private:
    // Looks up a column of the settings row by name. The three helpers below read that column as
    // text, boolean or float.
    platform::db::Field &campo(const char *nome) { return *m_param.FieldByName(QLatin1String(nome)); }
    QString texto(const char *nome) { return campo(nome).text(); }
    bool sim(const char *nome) { return campo(nome).asBoolean(); }
    double real(const char *nome) { return campo(nome).asFloat(); }

    // Appends one finished line.
    void linha(const QString &texto) { m_linhas.append(texto); }
    // Literals are decoded as UTF-8 so the accented labels come through intact.
    void linha(const char *texto) { m_linhas.append(QString::fromUtf8(texto)); }
    // Label and value are joined with no separator, so each label carries its own trailing ": ".
    void rotulo(const char *rotulo, const QString &valor)
    {
        m_linhas.append(QString::fromUtf8(rotulo) + valor);
    }
    // Format("%s %s", label, yes/no)
    void simNaoFormatado(const char *rotulo, const char *coluna)
    {
        m_linhas.append(QString::fromUtf8(rotulo) + QLatin1Char(' ') + simNao(sim(coluna)));
    }
    // Each text becomes a line of its own, in the order given.
    void legenda(std::initializer_list<const char *> linhas)
    {
        for (const char *l : linhas)
            linha(l);
    }
    // Prints the numeric print behaviour and then the three-line legend explaining -1, 0 and 1, so
    // every behaviour setting carries its own key.
    void comportamentoImpressao(const char *rotulo, int valor)
    {
        rotulo_(rotulo, numero(valor));
        legenda({"  -1 = Nao faz nada, nem imprime nem pergunta se quer imprimir",
                 "   0 = Pergunta se quer imprimir", "   1 = Imprime direto sem perguntar nada"});
    }
    // Forwards to rotulo unchanged.
    void rotulo_(const char *r, const QString &v) { rotulo(r, v); }
    // Four lines with two decimals each, in the parameter order: bottom, top, right, left. Both
    // label sections use it.
    void margens(double inferior, double superior, double direita, double esquerda)
    {
        linha(Format(QStringLiteral("  Posição inferior (Botton): %.2f"), {inferior}));
        linha(Format(QStringLiteral("  Posição superior (Top): %.2f"), {superior}));
        linha(Format(QStringLiteral("  Posição direita (Right): %.2f"), {direita}));
        linha(Format(QStringLiteral("  Posição esquerda (Left): %.2f"), {esquerda}));
    }

    // Section built from the settings row and the last-numbers row.
    void Basicas();
    // Section built from the station settings.
    void Locais();

    // The settings row, read column by column by campo.
    IConsulta &m_param;
    // The last-numbers row, read only by the "Último ..." lines.
    IConsulta &m_numeros;
    // Station settings read by Locais.
    TLocalConfig &m_local;
    // Accumulated report lines, returned by Montar.
    QStringList m_linhas;
};

// The settings-row section first, then the station section. The blank line Basicas ends with
// separates the two.
QStringList TRelatorio::Montar()
{
    Basicas();
    Locais();
    return m_linhas;
}

// Looks up the customer names for codes 1, 3 and 5 once, before any line is written. They are used
// in the quotation-model legend and in the piece-discount labels.
void TRelatorio::Basicas()
{
    const QString cliente1 = NomeDoClientePorCodigo(1);
    const QString cliente3 = NomeDoClientePorCodigo(3);
    const QString cliente5 = NomeDoClientePorCodigo(5);

    linha("Informações Básicas");
    // Major and minor versions joined by a dot, e.g. ver_major 3 and ver_minor 12 give "Versão do
    // banco de dados:  3.12".
    linha(Format(QStringLiteral("%s %d.%d"), {QStringLiteral("Versão do banco de dados: "),
                                              campo("ver_major").asInteger(),
                                              campo("ver_minor").asInteger()}));
    simNaoFormatado("Permite fazer pré-venda: ", "permite_fz_pre_vendas");
    simNaoFormatado("Permite fazer DAV: ", "permite_fz_dav");
    simNaoFormatado("TEF habilitado: ", "tef_habilitado");
    simNaoFormatado("Permite imprimir DAV em impressora não fiscal: ", "dav_por_inf");
    simNaoFormatado("Permite imprimir DAV em ECF:", "dav_por_ecf");
    simNaoFormatado("Permite recompor GT:", "recompor_gt");
    simNaoFormatado("Agrupar itens no romaneio de separação:", "agrupar_itens_rom_sep");
    simNaoFormatado("Permite excluir itens no pedido:", "permite_excluir_item_ped");

    // Any nonzero method is reported as truncation; 0 is reported as rounding.
    if (campo("metodo_calc_vr_icms").asInteger() != 0)
        linha("Método de cálculo do valor do ICMS: Truncar");
    else
        linha("Método de cálculo do valor do ICMS: Arredondar");

    simNaoFormatado("Permite cadastrar produtos sem NCM:", "pode_cad_prod_sem_ncm");
    simNaoFormatado("Bloqueia estoque para marcação de preços:", "bloq_estoq_marc_prc");
    // Built with Format's "%s %s", which likewise puts a single space between label and value.
    linha(Format(QStringLiteral("%s %s"),
                 {QStringLiteral("Quantidade de digitos no código do produto:"),
                  texto("qtdedigcodproduto")}));
    // Same output shape as pct, but the label and percentage are formatted together with a space
    // between them.
    linha(Format(QStringLiteral("%s %.2f %%"),
                 {QStringLiteral("Percentual Multa:"), real("npercmulta")}));

    rotulo("Percentual juros mora: ", pct(real("njurosmora")));
    rotulo("Aliquota ISS: ", pct(real("naliqiss")));
    rotulo("Percentual PIS: ", pct(real("npis")));
    rotulo("Percentual COFINS: ", pct(real("ncofins")));
    rotulo("Percentual IRPJ: ", pct(real("nirpj")));
    rotulo("Percentual contrib. social: ", pct(real("ncontrsocial")));
    rotulo("Percentual perdas: ", pct(real("nperdas")));
    rotulo("Percentual custo fixo: ", pct(real("ncustofixo")));
    rotulo("Percentual desconto: ", pct(real("ndesconto")));
    rotulo("Percentual máximo de desconto unitário: ", pct(real("nmaiordescunit")));
    rotulo("Percentual máximo de desconto global: ", pct(real("nmaiordescglobal")));
    rotulo("Percentual de comissão à prazo: ", pct(real("ncomisspzo")));
    rotulo("Percentual de comissão à vista: ", pct(real("ncomissvst")));

    rotulo("Quantidade de linhas a avançar no cupom: ", texto("slinhasavancar"));
    rotulo("Permite alterar preço unitário no pedido: ", simNao(sim("lmudarprecounit")));
    rotulo("Controlar crédito do cliente: ", simNao(sim("controlar_credito")));
    // True means products are located by reference, false by code.
    rotulo("Usar referência ou código: ", sim("lreferenciaoucodigo") ? QStringLiteral("Referência")
                                                                      : QStringLiteral("Código"));
    rotulo("Permite vender sem estoque: ", simNao(sim("lvendersemestoque")));
    rotulo("Imprime comando automaticamente: ", simNao(sim("limprimircomandaauto")));
    rotulo("Usar código de barras pra vender: ", simNao(sim("lusarcodbarras")));
    rotulo("Baixar títulos automaticamente: ", simNao(sim("lbaixaauto")));
    rotulo("Id da conta padrão de baixa automática: ", texto("bx_conta_id"));
    rotulo("Quantidade de dias para baixa de titulos automático: ", texto("ndiasbxauto"));
    rotulo("Gerar contas a receber no pedido: ", simNao(sim("lgeracrped")));
    rotulo("Código de tipos de nota OUTRAS: ", texto("tn_outras"));
    rotulo("Permite alterar preço pra menos na venda: ", simNao(sim("alt_prc_pmenos")));
    rotulo("Usar enter no lugar do tab: ", simNao(sim("ltab_enter")));

    // These counters come from the last-numbers row, not the settings row. The vale-crédito
    // counter after them is read from the settings row instead.
    const auto ultimo = [this](const char *r, const char *coluna) {
        rotulo(r, m_numeros.FieldByName(QLatin1String(coluna))->text());
    };
    ultimo("Último pedido de compra: ", "ult_pedido_compra");
    ultimo("Último pedido de venda (DAV): ", "ult_pedido_venda");
    ultimo("Último pedido de venda (Pré-Venda): ", "ult_pre_venda");
    ultimo("Último pedido (Orçamento): ", "ult_pedido_orcamento");
    ultimo("Última pedido (OS): ", "ult_pedido_os");
    ultimo("Último serviço (Orçamento): ", "ult_service_orcamento");
    ultimo("Último serviço (OS): ", "ult_service_os");
    rotulo("Último vale crédito: ", texto("seq_vale_credito"));

    // Each model number is followed by a legend of what the numbers mean.
    rotulo("Modelo pedido: ", texto("modelo_pedido"));
    legenda({"  0. DAV Padrão", "  1. DAV A5"});
    rotulo("Modelo romaneio separacao: ", texto("modelo_romaneio_separacao"));
    legenda({"  0. Padrão", "  1. Matricial", "  2. A5"});
    rotulo("Modelo orçamento: ", texto("modelo_orcamento"));
    linha("  0. DAV Orçamento Padrão");
    // Quotation models 1 and 3 are named after customers: the legend text is "DAV Orçamento " plus
    // the name found for that customisation code.
    linha(QStringLiteral("  1. DAV Orçamento ") + cliente1);
    linha("  2. DAV Orçamento A5");
    linha(QStringLiteral("  3. DAV Orçamento ") + cliente3);
    rotulo("Modelo ordem serviço: ", texto("modelo_ordem_servico"));

    rotulo("Imprimir vale crédito: ", simNao(sim("imprimevalecredito")));
    rotulo("Usar digito verificador no código do produto: ", simNao(sim("ldigito_verificador")));
    rotulo("CFOP padrão de venda para dentro do estado: ", texto("cfovenda_dentroestado"));
    rotulo("CFOP padrão de venda para fora do estado: ", texto("cfovenda_foraestado"));
    rotulo("Mostrar campos de baixa estoque de outro produto no cadastro de produtos: ",
           simNao(sim("exibir_bx_estoq_produto")));
    rotulo("Gerar comissão sobre a classe do produto: ",
           simNao(sim("gerar_comiss_sob_classe_prod")));
    rotulo("Exigir senha para imprimir o pedido: ", simNao(sim("imprimirpedidocomsenha")));
    rotulo("Permitir pedido com cheques de valor 0 (zero): ", simNao(sim("permite_cheques_zero")));
    rotulo("Dias tolerância de cliente com atraso: ", texto("dias_atraso_contas"));
    rotulo("Reservar estoque ao salvar o pedido: ", simNao(sim("reservar_pedido_no_salvar")));

    rotulo("Auditar alterações de preços dos produtos: ",
           simNao(sim("auditar_alt_precos_produto")));
    rotulo("Observação padrão pra NF de saída: ", texto("obs_default_nf_saida"));
    rotulo("Fazer backup ao sair do sistema: ", simNao(sim("lfazer_bck_aosair")));
    rotulo("Recalcular descontos ao mudar forma de pgto no pedido: ",
           simNao(sim("recalcdescaomudarformapgto_ped")));
    rotulo("Produto coringa: ", texto("produto_coringa"));
    rotulo("Verificar política de preços: ", simNao(sim("verificarpoliticadeprecos")));
    rotulo("Usar senha para vendedor nos pedidos: ", simNao(sim("usarsenhaparavendedor")));
    rotulo("Re-calcular o desc. unitário no desc. global: ",
           simNao(sim("recalcdescunitnodescsubtotal")));
    rotulo("Considerar desconto total na NF de entrada: ",
           simNao(sim("considerardesctotalnotaent")));
    rotulo("Imprimir preço na etiqueta: ", simNao(sim("limprimeprecoetiqueta")));
    rotulo("Usar conta créedito: ", simNao(sim("usarcontacredito")));
    rotulo("Observação padrão OS cliente: ", texto("obs_os_cliente"));
    rotulo("Controlar crédito por fatura: ", simNao(sim("controlarcreditoporfatura")));
    rotulo("Mostrar razão social na comanda: ", simNao(sim("exibirrazaosocialcomanda")));

    rotulo("Diretório dos schemas NFe: ", texto("pasta_schemas"));
    // A NULL environment is reported as not configured. The text "1" means production, and any
    // other non-null value is reported as homologation.
    if (campo("ambiente").isNull())
        linha("Ambiente NFe: Não configurado");
    else
        rotulo("Ambiente NFe: ", texto("ambiente") == QLatin1String("1")
                                     ? QStringLiteral("1-Produção")
                                     : QStringLiteral("2-Homologação"));
    rotulo("UF Sefaz NFe: ", texto("uf"));
    rotulo("Série NFe: ", texto("serie_nfe"));
    // A NULL DANFE form is reported as not configured. "1" means portrait, and any other value
    // landscape.
    if (campo("forma_danfe").isNull())
        linha("Forma de impressão danfe NFe: Não configurado");
    else
        rotulo("Forma de impressão danfe NFe: ", texto("forma_danfe") == QLatin1String("1")
                                                     ? QStringLiteral("1-Retrato")
                                                     : QStringLiteral("2-paisagem"));
    rotulo("Gravar o XML da NFe em uma pasta local: ", simNao(sim("gravar_xml_ws")));
    rotulo("Pasta de gravação do XML da NFe: ", texto("pasta_xml_ws"));
    rotulo("Emite NFe: ", simNao(sim("emite_nfe")));
    // Emission mode names indexed by modo_emissao_nfe. There are 8 of them, so 0 to 7 are valid;
    // for example 5 gives "SVC_AN", and anything outside 0 to 7 prints "Não configurado".
    static const char *const kModos[] = {"Normal", "Contingência", "SCAN", "DPEC", "FSDA",
                                         "SVC_AN", "SVC_RS", "Contingência Off-line NFC-e"};
    const int modo = campo("modo_emissao_nfe").asInteger();
    rotulo("Modo de emissão de NFe: ", modo >= 0 && modo < int(std::size(kModos))
                                           ? QString::fromUtf8(kModos[modo])
                                           : QStringLiteral("Não configurado"));
    rotulo("Frase contingência NFe: ", texto("frase_conting"));
    // Modes below 1, Normal or negative, count as not in contingency. From 1 upward the
    // contingency start in dh_cont is printed, including for modes past the end of kModos.
    if (modo < 1)
        linha("Data/hora que entrou em contingência NFe: Não está em contingência");
    else
        rotulo("Data/hora que entrou em contingência NFe: ",
               FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), campo("dh_cont").asDateTime()));
    rotulo("Número de série de contingência NFe: ", texto("num_serie_conting"));

    rotulo("Envia XML da NFe por e-mail: ", simNao(sim("enviar_xml_nfe_por_email")));
    rotulo("E-mail NFe: ", texto("email_nfe"));
    rotulo("Nome amigável e-mail NFe: ", texto("nome_amigavel_email_nfe"));
    rotulo("SMTP e-mail NFe: ", texto("smtpserver_nfe"));
    rotulo("Requer conexão SSL e-mail NFe: ", simNao(sim("requer_ssl_nfe")));
    rotulo("Requer autenticação e-mail NFe: ", simNao(sim("requer_autenticacao_nfe")));
    // The password is support data nobody needs to read: only whether one is set.
    rotulo("Senha e-mail NFe: ",
           texto("senhaemail_nfe").isEmpty() ? QString() : QStringLiteral("********"));
    rotulo("Usuário e-mail NFe: ", texto("usuarioemail_nfe"));
    rotulo("Porta SMTP e-mail NFe: ", texto("smtpserverport_nfe"));
    rotulo("Número máximo de tentativas de comunicação com WS da sefaz: ",
           texto("nummaxtentativasws"));
    rotulo("Intervalo entre consultas ao WS da sefaz: ", texto("intervaloentreconsultasws"));

    rotulo("Substituído tributário: ", simNao(sim("substituidotributario")));
    rotulo("Exporta dados para FORTES: ", simNao(sim("exporta_fortes")));
    rotulo("Tem opção de licitação: ", simNao(sim("ativar_licit")));
    rotulo("Gerar contas a receber por ADM cartão: ", simNao(sim("gerar_cr_adm_cartao")));
    rotulo("Registra comissões dos vendedores: ", simNao(sim("registrar_comissoes")));
    rotulo("Incluir serviçoes nas emissões de notas fiscais: ",
           simNao(sim("incluir_servicos_emi_nf")));
    // Billing and limit values use the money format; the credit rate below uses its own inline
    // format.
    rotulo("Faturamento anual SIMPLES NACIONAL: ", dinheiro(real("fat_12_meses")));
    rotulo("Limite de isenção SIMPLES NACIONAL: ", dinheiro(real("lim_isencao_sn")));
    rotulo("Aliquota de crédito SIMPLES NACIONAL: ",
           Format(QStringLiteral("%.2f%"), {real("aliq_cred_sn")}));

    rotulo("Imprime dados do cliente na comanda: ", simNao(sim("imp_dados_cli_comanda")));
    rotulo("Considerar fator de redução no frete: ", simNao(sim("considerarfatorredfrete")));
    rotulo("Pode lançar faturas para serviços: ",
           simNao(sim("tem_opcao_faturas_por_servicos")));
    rotulo("Permite consultar recebimento de convênio: ",
           simNao(sim("con_recebimentos_convenio")));
    rotulo("Imprime e-mail da empresa nos relatórios: ",
           simNao(sim("imprimir_email_nos_relatorios")));
    rotulo("Tipos de notas que incluem o IPI na base do ICMS: ",
           simNao(sim("tp_nf_incluir_ipi_bicms")));
    rotulo("Mostrar coluna do codigo do produto na emissão de NF: ",
           simNao(sim("mostrarcolcodprodutoeminotas")));
    rotulo("Método de uso da lei da transparência: ", texto("metodo_lei_transp"));
    rotulo("Contador de geração do arquivo de estoque diário: ", texto("ult_atlz_estoq_id"));
    rotulo("Exige CPF/CNPJ na emissão do cupom fiscal: ", simNao(sim("exigir_cpf_cnpj_no_cf")));
    rotulo("Limite de valor de compra para exigir CPF/CNPJ na emissão do cupom fiscal: ",
           dinheiro(real("limite_min_cpf_cnpj_no_cf")));

    // Stored freight codes are 0, 1, 2 or 9; the legend spells out each one.
    rotulo("Tipo de frete padrão: ", texto("tipo_frete_padrao"));
    legenda({"  0 = Emitente", "  1 = Destinatário", "  2 = Conta de Terceiros", "  9 = Sem Frete"});

    rotulo("Mostrar referência na informação adicional do produto na NF: ",
           simNao(sim("colocar_refer_inf_ad_prod")));
    rotulo("Exige código FCI: ", simNao(sim("exigir_fci")));
    rotulo("Travar vendedor se ligado ao cliente no pedido: ", simNao(sim("travar_vdr_cliente")));
    rotulo("Permite cadastrar produtos com referência repetida: ",
           simNao(sim("permite_cad_ref_repet")));
    rotulo("Usa tabela de preços: ", simNao(sim("usa_tabela_precos")));
    rotulo("Preço AV automático no pedidos: ", simNao(sim("preco_av_auto")));
    rotulo("Manter compatibilidade preços: ", simNao(sim("compat_precos")));
    rotulo("Quantidade de dias de tolerância para avisar se o produto está com preço "
           "desatualizado: ",
           texto("dias_toleran_preco_prod_desat"));
    rotulo("Categoria padrão nas vendas: ", texto("categoria_id_vendas"));
    rotulo("Bloquear conta por atraso: ", simNao(sim("bloquearcontaautondiasatraso")));
    rotulo("Imprime caracteristicas do produto no orçamento: ",
           simNao(sim("imp_caract_prod_dav")));
    rotulo("Observações obrigatórias na NF: ", texto("obs_obrigatorias_nota"));
    rotulo("Incluir IPI na base de ICMS: ", simNao(sim("inc_ipi_base_icms")));
    rotulo("Destacar impostos na NF vinculada: ", simNao(sim("dest_imp_nf_vinc")));

    // Only the codes N, S and A produce a line. Any other value, empty included, leaves this
    // setting out of the report entirely.
    const QString comportamento = texto("comportamento_itens_ped");
    if (comportamento == QLatin1String("N"))
        linha("Comportamento do pedido ao lançar um pedido que já foi lançado: N = Adiciona um "
              "novo item");
    else if (comportamento == QLatin1String("S"))
        linha("Comportamento do pedido ao lançar um pedido que já foi lançado: S = Soma a qtde "
              "existente com a nova");
    else if (comportamento == QLatin1String("A"))
        linha("Comportamento do pedido ao lançar um pedido que já foi lançado: A = Altera a qtde "
              "lancada pela nova");

    // Numeric sort order of the picking list, followed by a legend for codes 0 to 5.
    rotulo("Tipo de ordenação dos itens no romaneio de separação: ", texto("tipo_ordem_rom_sep"));
    legenda({"  0 = Codigo", "  1 = Descricao", "  2 = Referencia", "  3 = Localizacao",
             "  4 = Lancamento", "  5 = Fantasia"});

    rotulo("Permite fazer manutenção no estoque: ", simNao(sim("perm_manut_estoq")));
    rotulo("Mostra preços A e B: ", simNao(sim("exibir_precos_ab")));
    rotulo("Mostra preços atacado: ", simNao(sim("exibir_precos_atacado")));
    rotulo("Permite transferir estoque entre setores: ", simNao(sim("perm_transf_estoq_setores")));
    rotulo("Prazo de validade dos orçamentos: ", texto("prazo_validade_orc"));
    rotulo("Código do agente de cobrança padrão dos boletos: ",
           texto("agente_cobranca_emissao_boleto"));
    rotulo("Tem emissão de boletos: ", simNao(sim("tem_emissao_boleto")));
    rotulo("Observação padrão pra duplicata: ", texto("obs_default_duplicata"));
    rotulo("Gerar código da classe e sub-classe automaticamente: ",
           simNao(sim("classe_subclasse_auto")));

    // The stored code, then a legend: 0 is the standard build, and codes 1 to 40 follow in turn,
    // each name taken from kClientes[codigo - 1].
    rotulo("Código de personalização do cliente: ", texto("cod_cliente"));
    linha("  0 = Padrao");
    for (int codigo = 1; codigo <= 40; ++codigo) {
        const TClientePersonalizado &c = kClientes[codigo - 1];
        linha(QStringLiteral("  %1 = %2%3")
                  .arg(codigo)
                  .arg(QString::fromUtf8(c.nome))
                  .arg(c.semUso ? QStringLiteral(" (Sem uso)") : QString()));
    }

    // These labels name the customer for code 5, read at the start of Basicas.
    linha(QStringLiteral("Aplica desconto automatico de acordo com qtde de peças (") + cliente5
          + QStringLiteral("): ") + simNao(sim("desconto_por_pecas")));
    linha(QStringLiteral("Quantidade de peças para aplicar o desconto (") + cliente5
          + QStringLiteral("): ") + numero(campo("qtde_desconto_por_pecas").asInteger()));

    // Lists each column by the name the field itself reports, not by the literal used to look it
    // up.
    linha("Campos sem funcionalidade: ");
    for (const char *coluna :
         {"ncomissao_matriz", "comissao_cliente_fidelidade", "tipoproduto_outros",
          "checa_conta_cliente_ped", "setor_id_cd", "ativar_ctrl_estq_prd",
          "cod_situacao_inicial", "usarcstcadproduto", "integracao_pdv_externo",
          "mostrar_obs_cliente_pedido", "alt_pr_cpr_calc_pr_vda", "imp_comprov_movestoq"})
        linha(QStringLiteral("  ") + campo(coluna).fieldName());
    // Blank line closing the section, so the station section starts after an empty line.
    linha(QString());
}

// Every value here comes from a TLocalConfig getter. Booleans go through simNao and integers
// through numero; text getters are printed as they are. The name for customisation code 7 is read
// up front for the two backup lines.
void TRelatorio::Locais()
{
    TLocalConfig &l = m_local;
    const QString cliente7 = NomeDoClientePorCodigo(7);

    linha("Configurações Locais");
    rotulo("Codigo estação: ", numero(l.GetEstacaoId()));
    rotulo("Nome do servidor de banco de dados: ", l.GetServerName());
    rotulo("Nome do banco de dados: ", l.GetDataLocationPradelo());
    rotulo("Modo stand-alone ativo: ", simNao(l.IsModoStandAlone()));
    rotulo("Permite usar sistema com versão diferente do banco de dados: ",
           simNao(l.IsPermiteVersaoDiferente()));
    rotulo("Parametros da transação: ", l.GetTransactionParams());
    rotulo("Nível do log do sistema: ", numero(l.GetLogLevel()));
    rotulo("Código do banco padrão: ", l.GetBancoPadrao());
    rotulo("Código da categoria padrão: ", numero(l.GetCategoriaPadrao()));
    rotulo("Código da situação padrão: ", numero(l.GetSituacaoPadrao()));
    rotulo("Vende items com 3 casas decimais na quantidade : ",
           simNao(l.IsVenderItemCom3DecimaisQtde()));
    rotulo("Muda o atalho de pesquisa de produto do F3 para o F1: ",
           simNao(l.IsUsarF1PraConsultaProduto()));
    rotulo("Painel favoritos visível no módulo de faturamento: ",
           simNao(l.IsPainelFavoritosVisivel()));
    rotulo("Visualiza o ramaneio de separação antes de imprimir: ",
           simNao(l.IsVisualizarRomaneioSeparacao()));
    rotulo("Imprime o código do cliente no recibo: ", simNao(l.IsImprimirCodCliente()));

    // -1 means the last field used is remembered; the legend lists the field indexes.
    rotulo("Campo padrão de pesquisa do produto: ", numero(l.GetIndiceCampoPesquisaProduto()));
    legenda({"  -1 = Lembrar último campo", "  0 = Código", "  1 = Descrição",
             "  2 = Código de  Barras", "  3 = Referência", "  4 = Observação",
             "  5 = Fornecedor", "  6 = Fabricante", "  7 = Unidade"});

    rotulo("Avisar item repetido no pedido: ", simNao(l.IsAvisarItemRepetidoNoPedido()));
    // The stored letter is printed as it is, followed by a legend for D and M.
    rotulo("Tipo de atualização de preço do produto na nota de entrada: ",
           l.GetTipoAtlzPrecoDefault());
    legenda({"  D = Preço digitado", "  M = Preço de custo médio"});

    rotulo("Valida inscrição estadual: ", simNao(l.IsValidarIE()));
    rotulo("Manter cursor no último item no pedido: ", simNao(l.IsManterCursorNoUltItemPed()));
    rotulo("Lança histórico da nota automaticamente: ", simNao(l.IsLanHistNotaAuto()));
    rotulo("Abre a gaveta de valores ao concluir a venda: ", simNao(l.IsAbrirGaveta()));
    rotulo("Agrupa os produtos no pedido: ", simNao(l.IsAgrupaProdAuto()));
    rotulo("Avisa se a referencia ja existe em outro produto: ",
           simNao(l.IsAvisarReferenciaRepetida()));
    rotulo("Calcula o acrescimo financeiro no pedido com regra de juros composto: ",
           simNao(l.IsCalcularJurosComposto()));
    rotulo("Ler codigo de barras da balanca pelo peso: ", simNao(l.IsCodBarrasBalancaPSO()));
    rotulo("Usa desdobramento das parcelas CR no formato numerico: ",
           simNao(l.IsDesdobramentoNumerico()));
    rotulo("Entrega em domicilio: ", simNao(l.IsEntregaDomicilio()));
    rotulo("Faz backup do sistema ao sair: ", simNao(l.IsFazerBckAoSair()));
    rotulo("Imprime romaneio matricial com fonte comprimida: ", simNao(l.IsFonteComprimida()));
    rotulo("Gera autenticação no caixa: ", simNao(l.IsGerarAutenticacaoCaixa()));
    rotulo("Gera autenticação no pradelo ao baixar titulo: ",
           simNao(l.IsGerarAutenticacaoPradelo()));
    rotulo("Informar o numero do pedido ao finalizar: ", simNao(l.IsInformarNumPedAoConcluir()));

    rotulo("Quantidade de decimais no preço NF entrada: ", numero(l.GetPrecosDigitos()));
    rotulo("Imprime observação no CP/CR: ", simNao(l.IsObsCpCrParaContas()));
    rotulo("Observação padrão do recibo: ", l.GetObservacaoPadraoRecibo());
    rotulo("Indice no ECF do relatório dos DAVs emitidos : ", numero(l.GetDAVsEmitidos()));
    rotulo("Indice no ECF do relatório de parametros de configuração : ",
           numero(l.GetIndiceParamConfig()));
    rotulo("Indice no ECF do relatório de meios de pagamento : ", numero(l.GetMeiosPgto()));
    rotulo("Indice no ECF do relatório de identificação do PAF-ECF : ",
           numero(l.GetIdentPAFECF()));
    rotulo("Indice no ECF do relatório de comprovantes do TEF : ",
           numero(l.GetIndiceRGComprovante()));
    rotulo("Local de armazenamento do certificado: ", numero(l.GetCertificadoCurrentUser()));
    rotulo("Número de série do certificado: ", l.GetNumSerieCert());
    rotulo("Visualizar DANFE antes de imprimir: ", simNao(l.IsVisualizarDANFE()));
    rotulo("Quantidade de cópias do DANFE ao imprimir ", numero(l.GetQtdeCopiasDANFE()));
    rotulo("Diretório onde está localizado o UNIDANFE: ", l.GetPastaUNIDANFE());
    rotulo("Diretório onde está localizado os SCHEMAS XML: ", l.GetNfePastaSchemas());
    rotulo("Pede preço unitário no lançamento de NF de entrada: ",
           simNao(l.IsPedePrecoNFEntPC()));
    rotulo("Usar balanca: ", simNao(l.IsUsarBalanca()));
    rotulo("Porta de comunicação com a balança: ", l.GetBalancaPorta());
    // The label ends in "COM", so the port number completes the device name, e.g. 1 gives "COM1".
    rotulo("Porta de comunicação com o ECF: COM", numero(l.GetPortaECF()));

    // 0 is cash/retail and 1 is cash/wholesale, as the legend states.
    rotulo("Preço padrão na troca (pedido): ", numero(l.GetPrecoPadraoTroca()));
    legenda({"  0 = A vista / Varejo", "  1 = A vista / Atacado"});
    rotulo("Quantidade de linhas a avançar no cupom: ", numero(l.GetLinhasAvancar()));
    rotulo("Reduzir o valor da NF na emissão: ", simNao(l.IsReduzirValorNFCx()));
    rotulo("Tipo de impressora na impressao de titulos é jato de tinta: ",
           simNao(l.IsTipoImpressoraJatoTinta()));
    rotulo("Usar código de barras pra vender: ", simNao(l.IsUsarCodBarras()));
    rotulo("Usar mini teclado: ", simNao(l.IsUsarMiniTeclado()));
    rotulo("Valor padrão para abertura do caixa: ", l.GetValorAberturaCx());

    // For each printer group of the station, the name of its default printer.
    rotulo("Impressora de boletos: ", l.ImpressoraBloquetos().GetNomeImpPadrao());
    rotulo("Impressora de comandas: ", l.ImpressoraComandas().GetNomeImpPadrao());
    rotulo("Impressora de etiqueta de codigo de barras: ",
           l.ImpressoraEtiquetaCodBarra().GetNomeImpPadrao());
    rotulo("Impressora de notas fiscais: ", l.ImpressoraNotaFiscal().GetNomeImpPadrao());
    rotulo("Impressora de orçamentos: ", l.ImpressoraOrcamento().GetNomeImpPadrao());
    rotulo("Impressora de DAV: ", l.ImpressoraDAV().GetNomeImpPadrao());
    rotulo("Impressora de PV: ", l.ImpressoraPreVenda().GetNomeImpPadrao());
    rotulo("Impressora de service orçamentos: ",
           l.ImpressoraServiceOrcamentos().GetNomeImpPadrao());
    rotulo("Impressora de service ordem de serviços: ", l.ImpressoraServiceOS().GetNomeImpPadrao());
    rotulo("Impressora de relatórios: ", l.ImpressoraRelatorios().GetNomeImpPadrao());
    rotulo("Impressora de romaneio de separação: ", l.ImpressoraRomaneioSep().GetNomeImpPadrao());

    rotulo("Imprime boletos automaticamente ao concluir venda: ",
           simNao(l.IsImprimirBoletosAuto()));
    rotulo("Imprime duplicatas automaticamente ao concluir venda: ",
           simNao(l.IsImprimirDuplicatasAuto()));
    rotulo("Imprime duplicatas no caixa: ", simNao(l.IsImprimirDuplicatasNoCx()));

    // Each print behaviour is followed by the same -1/0/1 legend.
    comportamentoImpressao("Imprime fatura ao finalizar: ", l.GetImpFaturaFinalizar());
    comportamentoImpressao("Imprime fatura ao salvar: ", l.GetImpFaturaSalvar());
    comportamentoImpressao("Imprime pedido ao finalizar: ", l.GetImpPedFinalizar());
    comportamentoImpressao("Imprime pedido ao salvar: ", l.GetImpPedSalvar());
    comportamentoImpressao("Imprime orçamento ao salvar: ", l.GetImpOrcSalvar());
    comportamentoImpressao("Imprime romaneio ao salvar: ", l.GetImprimirRomaneioAoFinalizar());

    rotulo("Diretório de armazenamento do backup: ", l.GetDataLocationPradeloBck());
    // These two backup lines put the customer name for code 7 in their labels.
    linha(QStringLiteral("Diretório de armazenamento do backup do contas a receber (") + cliente7
          + QStringLiteral("): ") + l.GetBackupCrDiretorio());
    linha(QStringLiteral("Intervalo em minutos para realizar o backup do contas a receber (")
          + cliente7 + QStringLiteral("): ") + numero(l.GetBackupCrIntervalo()));
    rotulo("Diretório de armazenamento do arquivo de exportacao para balança: ",
           l.GetDiretorioBalancaPrix5());
    rotulo("Diretório de armazenamento do arquivo de contagem de balanço: ",
           l.GetDiretorioBalanco());
    rotulo("Diretório de localização do arquivo auxiliar PAF: ", l.GetLocalArqAux());
    rotulo("Posição inicial do codigo do produto no codigo de barras da balança: ",
           numero(l.GetCodigoBarraInicioCodProd()));
    rotulo("Posição inicial do preço do produto no codigo de barras da balança: ",
           numero(l.GetCodigoBarraInicioPreco()));
    rotulo("Qtde de caracteres do preço do produto no codigo de barras da balança: ",
           numero(l.GetCodigoBarraTamPreco()));

    rotulo("Imprime o codigo de barras na etiqueta: ", simNao(l.IsImprimeBarrasEtiqueta()));
    rotulo("Imprime o preço na etiqueta: ", simNao(l.IsImprimePrecoEtiqueta()));
    // Numeric codes for what the label shows, each followed by its legend.
    rotulo("Tipo de codigo a ser impressora na etiqueta: ", numero(l.GetTipoCodigoEtiqueta()));
    legenda({"  0 = Código", "  1 = Código de barras"});
    rotulo("Tipo de nome a ser impressora na etiqueta: ", numero(l.GetTipoNomeEmpresaEtiqueta()));
    legenda({"  0 = Fantasia", "  1 = Razão social"});

    // Two margin blocks follow: the general labels and then the cabinet/CPU labels. The second
    // heading names the customer for code 9.
    linha("Configurações de impressão de etiquetas");
    margens(l.GetEtiquetaBotton(), l.GetEtiquetaTop(), l.GetEtiquetaRight(), l.GetEtiquetaLeft());
    linha(QStringLiteral("Configurações de impressão de etiquetas do conteúdo do gabinete/CPU (")
          + NomeDoClientePorCodigo(9) + QStringLiteral(")"));
    margens(l.GetEtiquetaCPUBotton(), l.GetEtiquetaCPUTop(), l.GetEtiquetaCPURight(),
            l.GetEtiquetaCPULeft());

    // Station settings still reported under a section of their own.
    linha("Configurações Obsoletas");
    rotulo("Máscara para formatar a qtde na NF1: ", l.GetCNFQtdFormat());
    rotulo("Diretório remoto do banco de dados do pradelo: ", l.GetHostpathDatabase());
    rotulo("Imprime romaneio de saida: ", numero(l.GetImprimirRomaneioSaida()));
    rotulo("Ocultar linhas de serviços extra: ", simNao(l.IsOcultarLinhasDeServicosExtras()));
}

// Creates a query, sets its SQL, opens it and moves to the first row, so callers read the first
// row's fields straight away. Both report tables are read as a single row this way.
IConsultaPtr abrir(const char *sql)
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QString::fromUtf8(sql));
    consulta->Open();
    consulta->First();
    return consulta;
}

} // namespace

// 0 gives "Padrão", and 1 up to the size of kClientes gives that customer's name. Any other code,
// e.g. -1 or 42, gives an empty string, so a label built from it simply ends without a name.
QString NomeDoClientePorCodigo(int codigo)
{
    if (codigo == 0)
        return QStringLiteral("Padrão");
    if (codigo < 1 || codigo > int(std::size(kClientes)))
        return QString();
    return QString::fromUtf8(kClientes[codigo - 1].nome);
}

// Opens both tables, builds the report and joins the lines with CRLF, adding one more CRLF at the
// end. For n lines that makes exactly n line ends.
QString TRelConfigSistema::Texto()
{
    IConsultaPtr param = abrir("select * from tabparam");
    IConsultaPtr numeros = abrir("select * from ultimos_numeros");
    return TRelatorio(*param, *numeros, GetLocalConfig()).Montar().join(QStringLiteral("\r\n"))
           + QStringLiteral("\r\n");
}

// The output name is set before anything can fail, so the caller has it even when the write
// throws. The file sits in the program folder, and Texto's result gets one extra CRLF here.
void TRelConfigSistema::Gerar(QString &nomeArquivo)
{
    nomeArquivo = ProgramFolder() + QStringLiteral("rel_config_sistema.txt");
    const QString texto = Texto() + QStringLiteral("\r\n");
    // Encodes the text as Latin-1, where each accented Portuguese letter becomes a single byte.
    auto codificar = QStringEncoder(QStringConverter::Latin1);
    const QByteArray bytes = codificar(texto);
    QFile arquivo(nomeArquivo);
    // Truncate replaces any earlier report. A failed open, a short write or a failed flush each
    // raise EFCreateError carrying the file name and the device's error text.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        throw EFCreateError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                .arg(nomeArquivo, arquivo.errorString()));
    // Closes the file once all its bytes have been written and flushed.
    arquivo.close();
}
