/*
 * Keeps a catalogue of permission keys, each with a caption and a bit set of flags, in a list
 * whose every access goes through one mutex. CriarPermissoes fills a TPermissoes with one
 * TPermissao per row of kCatalogue, all starting with flags 0, so nothing is allowed until a
 * caller finds an entry and sets its flags. The list hands out the very shared pointers it stores:
 * SetFlags on an entry got from Find or Get changes the list's entry, while Clone yields a
 * detached copy. The per-key Pode* checks go through Find, so the first entry with the exact key
 * decides.
 */
#include "lib/core/uPermissoes.h"

#include <QMutexLocker>

#include <iterator>

// Parameters run key, flags, caption, with the flags in the middle; Clone and CriarPermissoes both
// pass them in that order.
TPermissao::TPermissao(const QString &key, qint32 flags, const QString &caption)
    : m_key(key)
    , m_caption(caption)
    , m_flags(flags)
{}

// Catalogue keys come back exactly as written, so the entry for "PAUSAR_OP " keeps its trailing
// blank.
QString TPermissao::GetKey() const
{
    return m_key;
}

// Empty for every catalogue row whose caption is "", which is most of them.
QString TPermissao::GetCaption() const
{
    return m_caption;
}

// The raw bit set as stored; the Pode* methods read it only through Tem.
qint32 TPermissao::GetFlags() const
{
    return m_flags;
}

// Replaces the whole bit set. To add one right, pass the current flags ORed with the new bit;
// passing 0 withdraws every right.
void TPermissao::SetFlags(qint32 flags)
{
    m_flags = flags;
}

// Builds a new, separate object from key, flags and caption, so SetFlags on the clone leaves this
// entry, and any list holding it, unchanged.
IPermissaoPtr TPermissao::Clone() const
{
    return std::make_shared<TPermissao>(m_key, m_flags, m_caption);
}

// True when any bit of flag is set here. A flag made of several bits needs only one of them, and a
// flag of 0 always gives false.
bool TPermissao::Tem(qint32 flag) const
{
    return (m_flags & flag) != 0;
}

// Each Pode* test asks Tem for the bit its Flag* method gives. With the flags of 0 that
// CriarPermissoes assigns, every one of them is false until SetFlags runs.
bool TPermissao::PodeAcessar() const
{
    return Tem(FlagAcessar());
}

bool TPermissao::PodeAlterar() const
{
    return Tem(FlagAlterar());
}

bool TPermissao::PodeConsultar() const
{
    return Tem(FlagConsultar());
}

bool TPermissao::PodeExcluir() const
{
    return Tem(FlagExcluir());
}

bool TPermissao::PodeIncluir() const
{
    return Tem(FlagIncluir());
}

bool TPermissao::PodeImprimir() const
{
    return Tem(FlagImprimir());
}

// Appends without checking the key, so a second entry with a known key is kept but never returned
// by Find. The index is read while the lock is still held, so it is the slot of this entry even
// when other threads add at the same time. A null entry is stored as well.
int TPermissoes::Add(const IPermissaoPtr &entry)
{
    QMutexLocker locker(&m_lock);
    m_items.append(entry);
    return int(m_items.size()) - 1;
}

// Linear scan under the lock. Keys compare exactly, case and blanks included: Find("PAUSAR_OP")
// gives an empty pointer, and Find("NOTASCOMPRA") gives the row captioned "Lançamento de Notas
// Fiscais de Compra", not the later one. The pointer returned is the stored one, so changes made
// through it show in the list.
IPermissaoPtr TPermissoes::Find(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    // A null entry added through Add is passed over rather than dereferenced.
    for (const IPermissaoPtr &item : m_items) {
        if (item && item->GetKey() == key)
            return item;
    }
    return {};
}

// Takes no lock itself; the one-argument Find does. The out-parameter is overwritten with an empty
// pointer when the key is absent.
bool TPermissoes::Find(const QString &key, IPermissaoPtr &entry) const
{
    entry = Find(key);
    return entry != nullptr;
}

// Valid indexes run from 0 to Count() - 1. On the full catalogue, Get(639) is the last row and
// Get(640) throws EListError with the index in its message. The locker releases the mutex during
// the throw as well. A null entry added earlier comes back as null.
IPermissaoPtr TPermissoes::Get(int index) const
{
    QMutexLocker locker(&m_lock);
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items.at(index);
}

// Delegates to Get, so a bad index throws before entry is assigned, leaving its old value.
void TPermissoes::Get(int index, IPermissaoPtr &entry) const
{
    entry = Get(index);
}

// Each method locks on its own, so a Count followed by a Get runs under two separate lock
// holdings, and the list may change between them.
int TPermissoes::Count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_items.size());
}

// Drops only the list's references; entries a caller got from Find or Get stay alive and keep
// their flags.
void TPermissoes::Clear()
{
    QMutexLocker locker(&m_lock);
    m_items.clear();
}

// An unknown key answers false, exactly as a known key without the bit does. The lock covers only
// the lookup; the flags are read afterwards from the shared entry.
bool TPermissoes::PodeAcessar(const QString &key) const
{
    const IPermissaoPtr entry = Find(key);
    return entry && entry->PodeAcessar();
}

bool TPermissoes::PodeAlterar(const QString &key) const
{
    const IPermissaoPtr entry = Find(key);
    return entry && entry->PodeAlterar();
}

// Like the other key checks, only the first entry of a duplicated key such as "REGIOES" decides
// the answer.
bool TPermissoes::PodeConsultar(const QString &key) const
{
    const IPermissaoPtr entry = Find(key);
    return entry && entry->PodeConsultar();
}

bool TPermissoes::PodeExcluir(const QString &key) const
{
    const IPermissaoPtr entry = Find(key);
    return entry && entry->PodeExcluir();
}

// Straight after CriarPermissoes this is false for every key, as all entries start with flags 0.
bool TPermissoes::PodeImprimir(const QString &key) const
{
    const IPermissaoPtr entry = Find(key);
    return entry && entry->PodeImprimir();
}

// PodeIncluir("PAUSAR_OP") looks for a key without the trailing blank and answers false, whatever
// flags "PAUSAR_OP " carries.
bool TPermissoes::PodeIncluir(const QString &key) const
{
    const IPermissaoPtr entry = Find(key);
    return entry && entry->PodeIncluir();
}

namespace {

// One catalogue row as plain C strings with static storage; CriarPermissoes converts them into
// QStrings for each TPermissao.
struct CatalogueRow
{
    // Pure ASCII, read with fromLatin1, and compared exactly by Find, so blanks and case matter.
    const char *key;
    // Read with fromUtf8, so accented captions are decoded from UTF-8 bytes; "" yields an empty
    // caption.
    const char *caption;
};

// Order, duplicates and the blank that ends "PAUSAR_OP " are part of the
// catalogue: Find returns the first of two equal keys, and the version manager
// merges the rows in this order. Captions left empty were never given; the
// merge keeps whatever caption the database already holds for them.
const CatalogueRow kCatalogue[] = {
    {"ABRIRCAIXA", ""}, // 1
    {"ALT_AMB_NFE", "Alterar ambiente de emissão NFe"}, // 2
    {"ALT_AMB_MDFE", "Alterar ambiente de emissão do MDF-e"}, // 3
    {"ALT_CLASSE_CLI", ""}, // 4
    {"ALTERAR_CP", ""}, // 5
    {"ALTERAR_CR", ""}, // 6
    {"ALT_EST_INI_PRD", ""}, // 7
    {"INI_EST_PRD_SET", ""}, // 8
    {"ALTER_IDENT_PRD", ""}, // 9
    {"ALT_IT_OS", ""}, // 10
    {"ALT_NUM_NF1", ""}, // 11
    {"ALT_NUM_NFE", ""}, // 12
    {"ALT_NUM_ROM", ""}, // 13
    {"PRC_PRA_MENOS", ""}, // 14
    {"ALT_TP_PROD", ""}, // 15
    {"ALT_VEND_PEDIDO", ""}, // 16
    {"APLACRESUBTOTAL", ""}, // 17
    {"APROVARCRED", ""}, // 18
    {"ARQ_TRF_ALT_INC", ""}, // 19
    {"ARQ_TRF_TODOS", ""}, // 20
    {"AUT_DESC_EXTRA", ""}, // 21
    {"ALT_CLI_PED_CSM", ""}, // 22
    {"AUT_VD_CL_S_IRR", ""}, // 23
    {"AUT_VD_PZ_MD_MX", ""}, // 24
    {"AVISOPRECODESAT", ""}, // 25
    {"BAIRROS", ""}, // 26
    {"BAIXAPAGAMENTOS", ""}, // 27
    {"BAIXARECEBIMENT", ""}, // 28
    {"EXPORT_BALANCO", ""}, // 29
    {"IMPORT_BALANCO", ""}, // 30
    {"BANCOS", ""}, // 31
    {"ADM_CARTOES", ""}, // 32
    {"CAD_CLI_S_CNPJ", ""}, // 33
    {"CAD_CLI_S_CPF", ""}, // 34
    {"CLIENTES", ""}, // 35
    {"CAD_FOR_S_CPF", ""}, // 36
    {"CAD_GRUPOS_CLI", ""}, // 37
    {"CAD_GRUPOS_USU", ""}, // 38
    {"CAD_METAS_VENDA", ""}, // 39
    {"CAD_METAS_CUSTO", ""}, // 40
    {"CAD_METAS_CATEG", ""}, // 41
    {"CAD_METAS_MECAN", ""}, // 42
    {"CADPAGAMENTOS", ""}, // 43
    {"CADRECEBIMENTOS", ""}, // 44
    {"REGIOES", ""}, // 45
    {"UNIDADES_MEDIDA", ""}, // 46
    {"USUARIOS", "Cadastro de Usuários"}, // 47
    {"CALC_PRECOS", ""}, // 48
    {"CANCBALAN", ""}, // 49
    {"CANCELARCUPOM", ""}, // 50
    {"CANCELARITEM", ""}, // 51
    {"CANC_NF", ""}, // 52
    {"CANCELARPGTO", ""}, // 53
    {"CANCELARVENDA", ""}, // 54
    {"CARR_DAV_F_VAL", ""}, // 55
    {"APRV_ORC_F_VAL", ""}, // 56
    {"APRV_ORC_PR_DES", ""}, // 57
    {"CARR_IT_ORC_DAV", ""}, // 58
    {"CARR_IT_ORC_QC", ""}, // 59
    {"CARTA_CORRECAO", ""}, // 60
    {"CATEGORIAS", ""}, // 61
    {"CEPS", ""}, // 62
    {"CFOS", ""}, // 63
    {"CONT_CONTABEIS", ""}, // 64
    {"CIDADES", ""}, // 65
    {"CLASSES", ""}, // 66
    {"CNF_TODOS_CLI", ""}, // 67
    {"CNF_TODOS_FORN", ""}, // 68
    {"CNF_UM_CLIENTE", ""}, // 69
    {"CNSRECEB", ""}, // 70
    {"CON_CAD_CONTRIB", ""}, // 71
    {"CON_CT", ""}, // 72
    {"CON_NF_SERV_PRE", ""}, // 73
    {"CON_NF_SERV_TOM", ""}, // 74
    {"CON_NFE", ""}, // 75
    {"CON_RESERV_PED", ""}, // 76
    {"CON_STAT_NFE", ""}, // 77
    {"CONCLIENTES", ""}, // 78
    {"EXPCLIENTES", ""}, // 79
    {"OPCOES", "Configurações do sistema"}, // 80
    {"CONFORN", ""}, // 81
    {"EXPFORN", ""}, // 82
    {"CONNOTAS", ""}, // 83
    {"EXPNOTAS", ""}, // 84
    {"CONVOLVENDAMEC", ""}, // 85
    {"CONVOLVENDAVEND", ""}, // 86
    {"CONPAGAMENTOS", ""}, // 87
    {"EXPPAGAMENTOS", ""}, // 88
    {"CONPRODUTOS", ""}, // 89
    {"EXPPRODUTOS", ""}, // 90
    {"CONPRODUTOSBYSE", ""}, // 91
    {"CONRECEBIMENTOS", ""}, // 92
    {"EXPRECEBIMENTOS", ""}, // 93
    {"CONREFERENCIA", ""}, // 94
    {"CONREQUISICOES", ""}, // 95
    {"CONTABILISTA", ""}, // 96
    {"CONTAS", ""}, // 97
    {"CONVENDEDORES", ""}, // 98
    {"COPIA", ""}, // 99
    {"CP_TODOS_FORN", ""}, // 100
    {"CP_UM_CLIENTE", ""}, // 101
    {"CR_TODOS_CLI", ""}, // 102
    {"CR_UM_CLIENTE", ""}, // 103
    {"CUPOM", ""}, // 104
    {"CUPONS", ""}, // 105
    {"CUPONSDESCONTO", ""}, // 106
    {"DARDESCSUBTOTAL", ""}, // 107
    {"DARDESCUNIT", ""}, // 108
    {"DARDESCRECTIT", ""}, // 109
    {"DEMONESTOQ", ""}, // 110
    {"DEMONESTOQSAIDA", ""}, // 111
    {"DESC_PADRAO", ""}, // 112
    {"EMI_CUPOM_SAI", ""}, // 113
    {"EMI_NF_DEV_ENT", ""}, // 114
    {"EMI_NF_DEV_VEND", ""}, // 115
    {"EMI_NF_ENT", ""}, // 116
    {"EMI_NF_ENT_IMP", ""}, // 117
    {"EMI_NF_ENTRGFUT", ""}, // 118
    {"EMI_NF_LICIT", ""}, // 119
    {"EMI_NF_OUTR_ENT", ""}, // 120
    {"EMI_NF_OUTR_SAI", ""}, // 121
    {"E_NF_OU_SAI_ESP", ""}, // 122
    {"EMI_NF_SAI", ""}, // 123
    {"EMI_NF_SAI_PED", ""}, // 124
    {"EMI_NF_SMPL_EMI", ""}, // 125
    {"EMI_NF_TRSF_ENT", ""}, // 126
    {"EMI_NF_TRSF_SAI", ""}, // 127
    {"EMI_NF_VENDA", ""}, // 128
    {"EM_NF_VEN_S_PED", ""}, // 129
    {"EMI_NF_VINC_CF", ""}, // 130
    {"EMI_ROM_SAI", ""}, // 131
    {"EMI_ROM_SAI_SRV", ""}, // 132
    {"EMI_NF_REM_CONS", ""}, // 133
    {"EMI_NF_ENTR_CLI", ""}, // 134
    {"EMI_ROM_TRS_SAI", ""}, // 135
    {"EMISSAOBLOQUETO", ""}, // 136
    {"EMPRESAS", "Cadastro de Empresas"}, // 137
    {"ENCERRARBAL", ""}, // 138
    {"ENV_EMAIL_NFE", ""}, // 139
    {"ESTACOES", "Cadastro de Estacoes de Trabalho"}, // 140
    {"ESTOQAGRUP", ""}, // 141
    {"ESTOQUE", ""}, // 142
    {"ESTORN_PGTO_PED", ""}, // 143
    {"EXPORT_BALANCO", ""}, // 144
    {"EXPORT_FORTES", ""}, // 145
    {"EXP_INVENTARIO", ""}, // 146
    {"EXPORT_MGV", ""}, // 147
    {"EXPORT_PDV", "Exportação de tabelas para PDV"}, // 148
    {"EXP_XML_NFE", ""}, // 149
    {"FECHARCAIXA", ""}, // 150
    {"FERIADOS", ""}, // 151
    {"REL_LST_FERIADO", ""}, // 152
    {"FINAL_REQUISI", ""}, // 153
    {"FINANCEIRO", ""}, // 154
    {"FLUXOCAIXA", ""}, // 155
    {"FORNECEDORES", "Fornecedores de Produtos e Servicos"}, // 156
    {"FZ_SANGRIA", ""}, // 157
    {"FZ_SUPRIMENTO", ""}, // 158
    {"FZ_ENT_OPERADOR", ""}, // 159
    {"CON_CRD_CLI_CX", ""}, // 160
    {"GER_INV_SINTEG", ""}, // 161
    {"GER_SINTEGRA", ""}, // 162
    {"GERARPGTOSFIXOS", ""}, // 163
    {"GERARRECBFIXOS", ""}, // 164
    {"GRAFICOS", ""}, // 165
    {"GRAF_RECTA_DESP", ""}, // 166
    {"GF_PONT_EQB_FIN", ""}, // 167
    {"GRAF_ANUAL_VDA", ""}, // 168
    {"IMPORT_BALANCO", ""}, // 169
    {"IMP_DADOS", ""}, // 170
    {"IMP_IBPTAX", ""}, // 171
    {"IMP_INVENTARIO", ""}, // 172
    {"INUTILIZAR_NFE", ""}, // 173
    {"JANELAINICIAL", ""}, // 174
    {"LANBALANCO", ""}, // 175
    {"LAN_CONHE_TRANS", ""}, // 176
    {"CON_ORD_PRO_AVA", ""}, // 177
    {"CON_REQUIS_PROD", ""}, // 178
    {"CON_NES_COMP_PR", ""}, // 179
    {"CON_CUSTO_PROD", ""}, // 180
    {"CON_CAPAC_PROD", ""}, // 181
    {"CON_TEMPOS_PROD", ""}, // 182
    {"CON_CONTAS_CTB", ""}, // 183
    {"LAN_DESPESAS", ""}, // 184
    {"LANFATURASPAGA", ""}, // 185
    {"LAN_FATURASRECE", ""}, // 186
    {"LAN_HIST_NOTA", ""}, // 187
    {"LAN_HIST_PED", ""}, // 188
    {"LAN_HIST_REQ", ""}, // 189
    {"NOTASCOMPRA", "Lançamento de Notas Fiscais de Compra"}, // 190
    {"LAN_NF_CONSUM", ""}, // 191
    {"LAN_NF_DEV_VDA", ""}, // 192
    {"LAN_NF_DEV_CPA", ""}, // 193
    {"LAN_NF_OUTRAS", ""}, // 194
    {"LAN_NF_SMPL_LAN", ""}, // 195
    {"LAN_NFS_PREST", ""}, // 196
    {"LAN_NFS_TOMADO", ""}, // 197
    {"LAN_NF_TRANSF", ""}, // 198
    {"LANPEDCOMPRA", ""}, // 199
    {"LAN_RECEITAS", ""}, // 200
    {"LANREQUISICAO", ""}, // 201
    {"LAN_SOLIC_TROCA", ""}, // 202
    {"LAN_TRANSF_FIN", ""}, // 203
    {"LANREQ_QTDE_ATD", ""}, // 204
    {"LEITURAX", ""}, // 205
    {"MANCONTAS", ""}, // 206
    {"MANINVENTARIOS", "Manutenção de Inventários"}, // 207
    {"GERARSPEDSINTE", ""}, // 208
    {"MAN_TAB_PRECOS", ""}, // 209
    {"CAD_INSTR_COB", ""}, // 210
    {"MAN_NCM", ""}, // 211
    {"MARCAR_PRECO_NF", ""}, // 212
    {"MENU_PRODUCAO", ""}, // 213
    {"MOVESTOQUE", ""}, // 214
    {"TRANSFESTOQUE", ""}, // 215
    {"MOVPDVS", ""}, // 216
    {"NF_SERVICOS", ""}, // 217
    {"NFDEVCOMPRA", ""}, // 218
    {"NFDEVVENDA", ""}, // 219
    {"NFE_CON_STAT_WS", ""}, // 220
    {"NFE_ENT_CONTING", ""}, // 221
    {"NFE_SAI_CONTING", ""}, // 222
    {"REL_TRO_EFE_PER", ""}, // 223
    {"NOTASCOMPRA", "Lançamento de Notas de Compra"}, // 224
    {"LAN_RET_GAR_RMA", ""}, // 225
    {"NOTASSAIDA", "Lançamento de Notas de Saida"}, // 226
    {"NRELCOMPRA", ""}, // 227
    {"NRELSAIDA", ""}, // 228
    {"OCORRENCIAS_BXR", ""}, // 229
    {"OCORRENCIAS_LAN", ""}, // 230
    {"OCORRENCIAS_LST", ""}, // 231
    {"ONDEESTADIN", ""}, // 232
    {"P_ABRIR_DAV", ""}, // 233
    {"P_ABRIR_ORC", ""}, // 234
    {"P_ABRIR_OS", ""}, // 235
    {"P_ABRIR_PV", ""}, // 236
    {"P_VISUAL_DAV", ""}, // 237
    {"P_VISUAL_DAT", ""}, // 238
    {"P_VISUAL_ORC", ""}, // 239
    {"P_VISUAL_OS", ""}, // 240
    {"P_VISUAL_PV", ""}, // 241
    {"P_CANC_PEDI", ""}, // 242
    {"P_CANC_IT_PEDI", ""}, // 243
    {"P_CAN_IT_PED_SC", ""}, // 244
    {"P_ESTO_PEDI", ""}, // 245
    {"P_APROV_ORCA", ""}, // 246
    {"P_COMI_P_CR", ""}, // 247
    {"P_CONS_CLIE", ""}, // 248
    {"P_CONS_PROD", ""}, // 249
    {"P_ELIM_PEND", ""}, // 250
    {"P_EMIS_NOTA", ""}, // 251
    {"P_FAZER_DAV", ""}, // 252
    {"P_FAZER_ORC", ""}, // 253
    {"P_FAZER_OS", ""}, // 254
    {"P_FAZER_PV", ""}, // 255
    {"P_LAN_GARANTIA", ""}, // 256
    {"P_PEDIDO_STATUS", ""}, // 257
    {"REL_LUCRA_PED", ""}, // 258
    {"REL_RES_PED_STA", ""}, // 259
    {"REL_RES_PED_VEN", ""}, // 260
    {"REL_RES_PED_CRT", ""}, // 261
    {"REL_RES_P_CRT_A", ""}, // 262
    {"P_REIM_NOTA", ""}, // 263
    {"P_RESU_PED1", ""}, // 264
    {"P_RESU_PED2", ""}, // 265
    {"P_RESU_PED3", ""}, // 266
    {"P_TROCAS", ""}, // 267
    {"P_VARE_ATAC", ""}, // 268
    {"P_VEND_SEMSALDO", ""}, // 269
    {"P_VER_TODOS_F11", ""}, // 270
    {"PAGAMENTOSFIXOS", ""}, // 271
    {"PED_OUTROS_VEND", ""}, // 272
    {"PERMISSOES", "Permissoes"}, // 273
    {"PESQ_PROD_REF", ""}, // 274
    {"PRAZOS", ""}, // 275
    {"PRC_PRA_MENOS", ""}, // 276
    {"PRODUTOS", ""}, // 277
    {"PROPR_CONTA_CLI", ""}, // 278
    {"QUEMDEVENDO", ""}, // 279
    {"QUEMESTACDIN", ""}, // 280
    {"RAPAGAR", ""}, // 281
    {"RARECEBER", ""}, // 282
    {"RCODBAR", ""}, // 283
    {"RCOMISVEN", ""}, // 284
    {"RCOMISVENFP", ""}, // 285
    {"RCRCONV", ""}, // 286
    {"RCURVAABC", ""}, // 287
    {"RCURVAABC_CLS", ""}, // 288
    {"REAJUSTEPRECOS", ""}, // 289
    {"RECBTOSFIXOS", ""}, // 290
    {"RECEBIMENTOS", ""}, // 291
    {"REDUCAOZ", ""}, // 292
    {"REGIOES", ""}, // 293
    {"REIMP_NF1", ""}, // 294
    {"RAUDITORIA", ""}, // 295
    {"AUDITORIA_MOVIM", ""}, // 296
    {"RL_PRODUCAO_PRO", ""}, // 297
    {"RL_ORD_PRODUCAO", ""}, // 298
    {"HIST_ORD_PRODUC", ""}, // 299
    {"PER_MAT_PR_PROD", ""}, // 300
    {"AUXBALANCO", ""}, // 301
    {"REL_CF_EMI_PERI", ""}, // 302
    {"REL_CL_N_CP_NDI", ""}, // 303
    {"REL_COMP_X_VEND", ""}, // 304
    {"REL_CPR_FORN", ""}, // 305
    {"REL_CTAS_SALDO", ""}, // 306
    {"REL_DAV_EMIT", ""}, // 307
    {"REL_DAV_FAT", ""}, // 308
    {"REL_DEM_CST", ""}, // 309
    {"REL_DEM_CST_EXP", ""}, // 310
    {"REL_DEM_VDA", ""}, // 311
    {"REL_DEM_VDA_SIM", ""}, // 312
    {"REL_DEM_SET", ""}, // 313
    {"REL_DF_CFOP", ""}, // 314
    {"REL_DF_CFOP_UF", ""}, // 315
    {"REL_DF_CST", ""}, // 316
    {"REL_DF_EMI_PERI", ""}, // 317
    {"REL_DF_UF", ""}, // 318
    {"REL_DRE", ""}, // 319
    {"REL_FAT_ANALITI", ""}, // 320
    {"REL_HIST_PED", ""}, // 321
    {"REL_HIST_REQ", ""}, // 322
    {"REL_IMP_RECIBO", ""}, // 323
    {"REL_INV_EST", ""}, // 324
    {"REL_INV_QT_EST", ""}, // 325
    {"REL_INADIMPLEC", ""}, // 326
    {"REL_INADI_ANUAL", ""}, // 327
    {"REL_LST_BANCOS", ""}, // 328
    {"REL_LST_CATEG", ""}, // 329
    {"REL_LST_CFOPS", ""}, // 330
    {"REL_LST_CLASSE", ""}, // 331
    {"REL_LST_ESTAC", ""}, // 332
    {"REL_LST_IT_NFE", ""}, // 333
    {"REL_LST_IT_NFS", ""}, // 334
    {"REL_LST_PRD_TRB", ""}, // 335
    {"REL_LST_SLC_TRC", ""}, // 336
    {"REL_LST_SUBCLS", ""}, // 337
    {"REL_LST_UFS", ""}, // 338
    {"REL_LST_USUARIO", ""}, // 339
    {"LIST_PERM_USUAR", ""}, // 340
    {"REL_MOV_ECF", ""}, // 341
    {"REL_NF_ENT_PER", ""}, // 342
    {"REL_NF_SAI_PER", ""}, // 343
    {"REL_PAG_ANALIT", ""}, // 344
    {"REL_PAG_LAN_EFE", ""}, // 345
    {"REL_PAG_POR_CAT", ""}, // 346
    {"REL_PIS_COF_CST", ""}, // 347
    {"REL_PIS_COF_NCM", ""}, // 348
    {"REL_PIS_COFINS", ""}, // 349
    {"REL_POS_ATU_EST", ""}, // 350
    {"REL_PRO_SEM_SAI", ""}, // 351
    {"REL_PROD_SEMEL", ""}, // 352
    {"REL_QUEBRA_SEQ", ""}, // 353
    {"REL_REC_ANA", ""}, // 354
    {"REL_REC_LAN_EFE", ""}, // 355
    {"REL_REC_POR_CAT", ""}, // 356
    {"REL_REC_POR_VDR", ""}, // 357
    {"REL_REC_COBRANC", ""}, // 358
    {"REL_RES_CP", ""}, // 359
    {"REL_RES_CR", ""}, // 360
    {"REL_REC_LOCAL", ""}, // 361
    {"REL_RESERV_PED", ""}, // 362
    {"REL_SUGES_CPR", ""}, // 363
    {"REL_VD_PER_EST", ""}, // 364
    {"REL_VENDA_FORN", ""}, // 365
    {"RELQUANTPROD", ""}, // 366
    {"RELS_RESUMO_VEN", ""}, // 367
    {"REL_RES_VEND_UF", ""}, // 368
    {"RES_VEN_MOD_DOC", ""}, // 369
    {"RES_VEN_FORPGTO", ""}, // 370
    {"REL_AP_RES_VEND", ""}, // 371
    {"RES_ANALI_VENDA", ""}, // 372
    {"LIST_VENDA_CANC", ""}, // 373
    {"REL_EVO_REC_LIQ", ""}, // 374
    {"RINVENTARIOEST", ""}, // 375
    {"RLISTPRE", ""}, // 376
    {"RLUCRAT", ""}, // 377
    {"RNOTASSAIDA", ""}, // 378
    {"RPAGAS", ""}, // 379
    {"RPRODPORCLASSE", ""}, // 380
    {"RSUGCOMPRA", ""}, // 381
    {"RTRANSESTOQ", ""}, // 382
    {"RTROCAS", ""}, // 383
    {"RVENDAS_CLI", ""}, // 384
    {"RVENDASFF", ""}, // 385
    {"RVENDFP", ""}, // 386
    {"RVENDPC", ""}, // 387
    {"RVENDPER", ""}, // 388
    {"RVENDPP", ""}, // 389
    {"RVENDPVEND", ""}, // 390
    {"SETORES", ""}, // 391
    {"SINC_PROD", ""}, // 392
    {"STATUSCAIXA", ""}, // 393
    {"STATUSPDVS", ""}, // 394
    {"SUBCLASSES", ""}, // 395
    {"TABELA_NCM", ""}, // 396
    {"CLA_TRI_IBS_CBS", ""}, // 397
    {"CST_IBS_CBS", ""}, // 398
    {"TIPOS_NOTA", ""}, // 399
    {"TROCAR_ITEM_NF", ""}, // 400
    {"TROCARCAIXA", ""}, // 401
    {"UNIFICAR_PED", ""}, // 402
    {"USUARIO_REMOTO", ""}, // 403
    {"VALIDA_AUTEN", ""}, // 404
    {"VENDADIRETA", ""}, // 405
    {"VENDAS", ""}, // 406
    {"VENDASPCLASSE", ""}, // 407
    {"VENDEDORES", ""}, // 408
    {"VER_FONECEL_CLI", "Permitir visualizar telefone e celular na pesquisa do cliente"}, // 409
    {"VER_HIST_CP_PRD", ""}, // 410
    {"VER_HIST_VD_PRD", ""}, // 411
    {"VER_HIST_PR_PRD", ""}, // 412
    {"VER_CONSUMO_PRD", ""}, // 413
    {"VER_CV_PRD", ""}, // 414
    {"VERCUSTOPSQPROD", ""}, // 415
    {"WEB_BAIX_ARQ", ""}, // 416
    {"WEB_CON_EST_LOJ", ""}, // 417
    {"WEB_ENVI_ARQ", ""}, // 418
    {"WEB_PREP_ARQ", ""}, // 419
    {"WEB_VIS_REL_REC", ""}, // 420
    {"ZERARESTOQUE", ""}, // 421
    {"REL_COMIS_VCG", ""}, // 422
    {"CAD_AGENTES_COB", "Cadastro de agentes de cobrança"}, // 423
    {"CAD_INSTR_COB", ""}, // 424
    {"CON_CR_BAIXADOS", ""}, // 425
    {"GRUPO_USUARIOS", ""}, // 426
    {"CONCIL_BANCARIA", ""}, // 427
    {"FORMAS_PGTO", ""}, // 428
    {"REC_PRODUCAO", ""}, // 429
    {"ENG_PROCESSOS", ""}, // 430
    {"COMPOS_PRODUTOS", ""}, // 431
    {"SIT_ORD_PRODUC", ""}, // 432
    {"MAPA_PRODUCAO", ""}, // 433
    {"DIAS_UTEIS", ""}, // 434
    {"CTRL_LOT_SRL", ""}, // 435
    {"ATEND_REQUIS_OP", ""}, // 436
    {"LANC_OP", ""}, // 437
    {"INICIAR_OP", ""}, // 438
    {"PAUSAR_OP ", ""}, // 439
    {"APONTAR_OP", ""}, // 440
    {"FINALIZAR_OP", ""}, // 441
    {"CANCELAR_OP", ""}, // 442
    {"LANC_HIST_OP", ""}, // 443
    {"RES_COMP_P_FORN", ""}, // 444
    {"RES_COMP_P_CLAS", ""}, // 445
    {"RES_COMP_P_SUBC", ""}, // 446
    {"RES_COMP_P_UF", ""}, // 447
    {"RES_COMP_P_REGI", ""}, // 448
    {"RES_COMP_P_FABR", ""}, // 449
    {"REL_LIS_CONS_ES", ""}, // 450
    {"MOV_RECURSOS", ""}, // 451
    {"CONFIG_CENT_RES", ""}, // 452
    {"DEMO_FISC_ESTOQ", ""}, // 453
    {"REL_APUR_IPI", ""}, // 454
    {"REL_APUR_ICMS", ""}, // 455
    {"CON_AVAN_CHEQUE", ""}, // 456
    {"REL_VDA_PRD_CLI", ""}, // 457
    {"POS", ""}, // 458
    {"ANP", ""}, // 459
    {"CADROTAS", ""}, // 460
    {"REL_CNF_LNC_FIN", ""}, // 461
    {"REL_DIARIO", ""}, // 462
    {"REL_RES_FIN_DIA", ""}, // 463
    {"REL_RAZAO", ""}, // 464
    {"REL_LIVRO_CAIXA", ""}, // 465
    {"REL_RES_DESPESA", ""}, // 466
    {"REL_RES_RECEITA", ""}, // 467
    {"REL_BALANCETE", ""}, // 468
    {"REL_PLANO_CONTA", ""}, // 469
    {"REL_CONSC_BANCA", ""}, // 470
    {"REL_FLUXO_CAIXA", ""}, // 471
    {"SOLICIT_COMPRAS", ""}, // 472
    {"CON_SOLIC_COMP", ""}, // 473
    {"COTACAO", ""}, // 474
    {"LAN_FINANCEIROS", ""}, // 475
    {"CON_LAN_FINAN", ""}, // 476
    {"EXC_LAN_FINAN", ""}, // 477
    {"S_ORCAMENTO", ""}, // 478
    {"S_ORDEM_SERV", ""}, // 479
    {"S_LAN_INCID", ""}, // 480
    {"S_APROV_ORCA", ""}, // 481
    {"S_CONCLUIR_OS", ""}, // 482
    {"S_RESU_OS_CLI", ""}, // 483
    {"S_RESU_OS_VEND", ""}, // 484
    {"S_OS_ITEM", ""}, // 485
    {"S_INCID_PADRAO", ""}, // 486
    {"S_SERVICO_EXEC", ""}, // 487
    {"S_COMIS_TECNI", ""}, // 488
    {"S_TAB_PRECOS", ""}, // 489
    {"S_CAD_CLIENTE", ""}, // 490
    {"S_CAD_MECANI", ""}, // 491
    {"S_CAD_TIPO_VEIC", ""}, // 492
    {"S_CANC_OS", ""}, // 493
    {"S_ESTO_OS", ""}, // 494
    {"S_CONFIG_IMPRES", ""}, // 495
    {"S_CAD_SITUACAO", ""}, // 496
    {"S_CAD_VEICULO", ""}, // 497
    {"S_COMISSAO_OS", ""}, // 498
    {"S_CHECK_LIST", ""}, // 499
    {"S_SERV_EXEC_2", ""}, // 500
    {"S_CON_VEICULO", ""}, // 501
    {"S_CON_PRODUTOS", ""}, // 502
    {"S_CON_CLIENTE", ""}, // 503
    {"S_GARANTIA", ""}, // 504
    {"S_RESUMO_DIARIO", ""}, // 505
    {"S_SERV_EXEC_FP", ""}, // 506
    {"S_ABRIR_OS", ""}, // 507
    {"S_ABRIR_ORCA", ""}, // 508
    {"S_SERV_EXEC_SMP", ""}, // 509
    {"PERM_OS_SEM_ODO", ""}, // 510
    {"NRELPEDCOMPRA", "Relatório de Pedido de Compra"}, // 511
    {"S_PESQ_NOME_CLI", ""}, // 512
    {"S_PESQ_DATA", ""}, // 513
    {"S_PESQ_STATUS", ""}, // 514
    {"S_PESQ_DESC_VEI", ""}, // 515
    {"S_PESQ_CHAS_VEI", ""}, // 516
    {"S_PESQ_MOD_VEI", ""}, // 517
    {"S_PESQ_TIPO_VEI", ""}, // 518
    {"S_PESQ_SITU_OS", ""}, // 519
    {"S_EXCLUIR_IT_OS", ""}, // 520
    {"MDFE", "Cadastro de MDF-e"}, // 521
    {"VEICULO_PROP", "Cadastro de proprietário de veículo"}, // 522
    {"VEICULOS", "Cadastro de veículos"}, // 523
    {"CONDUTOR_VEIC", "Cadastro de condutor de veículo"}, // 524
    {"ENVIAR_MDFE", "Enviar o MDF-e para a SEFAZ"}, // 525
    {"INC_CONDUT_MDFE", "Incluir um condutor de veículo em um MDF-e já enviado"}, // 526
    {"ENCERRAR_MDFE", "Encerrar o MDF-e"}, // 527
    {"CANCELAR_MDFE", "Cancelar o MDF-e"}, // 528
    {"ALT_NUM_MDFE", "Permite alterar a numeração do MDF-e"}, // 529
    {"ADM_CARTOES", ""}, // 530
    {"ABA_FINAC_STCLI", ""}, // 531
    {"ABA_CP_FP_STCLI", ""}, // 532
    {"EMI_NF1S_S_PED", ""}, // 533
    {"ALT_NUM_NFCE", ""}, // 534
    {"ALT_NUM_LOTE", "Alterar numeração do Lote (55.NFC-e, 58.MDF-e e 65.NFC-e)"}, // 535
    {"EMI_NF1S_S_ESP", ""}, // 536
    {"REL_VENDIDO_DIA", ""}, // 537
    {"REL_HT_RQ_PROD", ""}, // 538
    {"SEGURADORA", "Cadastro de Seguradoras"}, // 539
    {"NRELPEDCOMPRA", "Cadastro de Seguradoras"}, // 540
    {"P_COMSERVPRDSEP", ""}, // 541
    {"S_COMSERVPRDSEP", ""}, // 542
    {"MOTORISTAS", "Cadastro de Motoristas"}, // 543
    {"VEIC_TIPOS", "Cadastro de Tipos de Veículos"}, // 544
    {"LAN_ORD_ENT_ROT", ""}, // 545
    {"LAN_ORD_ENT", ""}, // 546
    {"CON_ORD_ENT", ""}, // 547
    {"LEITURA_ARQ_RET", ""}, // 548
    {"REL_FAT_COMISS", ""}, // 549
    {"FECH_FAT_COMISS", ""}, // 550
    {"ENTREGADORES", ""}, // 551
    {"REL_ENTREGAS", ""}, // 552
    {"REL_FECHA_CX", ""}, // 553
    {"FIN_ENTREGAS", ""}, // 554
    {"PAG_CONTAS_CX", ""}, // 555
    {"REC_CONTAS_CX", ""}, // 556
    {"CONFIG_CAIXA", ""}, // 557
    {"REIMP_CUPOM_CX", ""}, // 558
    {"LAN_ADIANT_CX", ""}, // 559
    {"LAN_RESSAR_CX", ""}, // 560
    {"CAD_MOTIVO_DEV", ""}, // 561
    {"LAN_DEV_VENDA", ""}, // 562
    {"CENTRO_CUSTOS", ""}, // 563
    {"DASHBOARD_FINC", ""}, // 564
    {"REL_DSP_RES_CC", ""}, // 565
    {"REL_DSP_RES_CAT", ""}, // 566
    {"REL_DSP_CC", ""}, // 567
    {"REL_DSP_CAT", ""}, // 568
    {"REL_DSP_FORN", ""}, // 569
    {"REL_DSP_MT_CC", ""}, // 570
    {"REL_DSP_MT_CAT", ""}, // 571
    {"REL_DSP_DEM_CC", ""}, // 572
    {"RMA", ""}, // 573
    {"RMA_MOTIVOS", ""}, // 574
    {"REL_CREDITOS", ""}, // 575
    {"REL_DEV_PERIODO", ""}, // 576
    {"REL_DEV_PER_PRD", ""}, // 577
    {"REL_DEV_MOT", ""}, // 578
    {"VER_PRC_AB_PSQ", ""}, // 579
    {"VER_PRC_ATC_PSQ", ""}, // 580
    {"MARCAS", ""}, // 581
    {"REL_MOV_CX_PDVS", ""}, // 582
    {"CMP_CRD_CFG_IMP", ""}, // 583
    {"REIMP_COMP_CRED", ""}, // 584
    {"REL_LIST_RESSAR", ""}, // 585
    {"MAN_CREDITOS", ""}, // 586
    {"REL_RISCO_CRED", ""}, // 587
    {"REL_LST_DEVEDRS", ""}, // 588
    {"REL_LST_CREDITO", ""}, // 589
    {"MAN_ITENS_INV", ""}, // 590
    {"REL_DEVOL_VEND", ""}, // 591
    {"REL_GIRO_COBERT", ""}, // 592
    {"REL_DIF_ESTOQUE", ""}, // 593
    {"REL_EST_PAR_RES", ""}, // 594
    {"REL_AJS_ESTOQUE", ""}, // 595
    {"EXCL_ITEM_PED", ""}, // 596
    {"MFE", ""}, // 597
    {"LAN_CFE", ""}, // 598
    {"REL_ACMP_PD_RMA", ""}, // 599
    {"TAB_PRECO", ""}, // 600
    {"CAD_REPL_FILIAL", ""}, // 601
    {"ALIQ_ICMS", ""}, // 602
    {"MAN_PRODUTOS", ""}, // 603
    {"MOVPDVSPERIO", ""}, // 604
    {"REL_COMIS_PED_A", ""}, // 605
    {"REL_ENTREG_PED", ""}, // 606
    {"SOLIC_CPR_APROV", ""}, // 607
    {"SOLIC_CPR_RECUS", ""}, // 608
    {"SOLIC_CPR_CANCE", ""}, // 609
    {"SOLIC_CPR_FINAL", ""}, // 610
    {"SOLIC_CPR_ESTOR", ""}, // 611
    {"CARTOES_BAND", ""}, // 612
    {"CARTOES_ANTECIP", ""}, // 613
    {"CARTOES_PARC", ""}, // 614
    {"CON_RECBT_ELETR", ""}, // 615
    {"CON_FICHA_KARDX", ""}, // 616
    {"VER_VR_LST_OS", ""}, // 617
    {"VER_VEND_LST_OS", ""}, // 618
    {"CON_NOTAS_ITEMS", ""}, // 619
    {"ATLZ_TABELA_NCM", ""}, // 620
    {"PROD_IMG_EDIT", ""}, // 621
    {"CON_PEDIDOS_CPR", ""}, // 622
    {"CON_PEDIDOS_VDA", ""}, // 623
    {"CON_SERVICOS", ""}, // 624
    {"APROV_PED_COMP", ""}, // 625
    {"RECUS_PED_COMP", ""}, // 626
    {"ESTORN_PED_COMP", ""}, // 627
    {"SUGEST_COMPRA", ""}, // 628
    {"BX_PED_COMP_INC", ""}, // 629
    {"ATLZ_CUSTO_MED", ""}, // 630
    {"CALC_PRECO_PROD", ""}, // 631
    {"CON_DOC_SAI_PRD", ""}, // 632
    {"CON_DOC_ENT_PRD", ""}, // 633
    {"CON_PROD_S_SAID", ""}, // 634
    {"CON_VDAS_P_HORA", ""}, // 635
    {"CANC_SC_PED_CPA", ""}, // 636
    {"DESV_SC_PED_CPA", ""}, // 637
    {"CON_AVAN_VENDAS", ""}, // 638
    {"CALC_ESTOQ_MIN", ""}, // 639
    {"BX_CFE_SEM_CONF", ""}, // 640
};

} // namespace

// Builds a fresh list with one TPermissao per catalogue row, in table order and with duplicates
// included, so Count() is 640 afterwards. The caller owns the list. Its entries are shared, so
// pointers taken from it keep their objects alive after the list is gone.
std::unique_ptr<TPermissoes> CriarPermissoes()
{
    auto list = std::make_unique<TPermissoes>();
    // Table order becomes list order: the row marked 539, "SEGURADORA", lands at index 538, since
    // Add numbers from 0.
    for (const CatalogueRow &row : kCatalogue) {
        // Every entry starts with flags 0, denying every right until a caller sets flags.
        list->Add(std::make_shared<TPermissao>(QString::fromLatin1(row.key),
                                               0,
                                               QString::fromUtf8(row.caption)));
    }
    // Handed out as a unique_ptr; the shared entries inside are the ones every later Find and Get
    // return.
    return list;
}

// Checked at compile time: adding or removing a row without changing 640 stops the build. The
// count includes duplicate rows, so there are fewer than 640 distinct keys.
static_assert(std::size(kCatalogue) == 640);
