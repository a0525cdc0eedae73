/*
 * Turns the status replies of Bematech-style printers into text and status elements, using a table
 * of extended status codes with their messages, bit tables for ST1 and ST2, and bit-to-element
 * maps. MensagemST1 and MensagemST2 walk their tables from the highest bit down and stop at the
 * first set bit, so only one message comes back even when several bits are set.
 * ProcurarErroEstendido looks a code up in the extended table. ElementosST1 and
 * ElementosFlagsFiscais share one helper that adds one status element per mapped set bit and
 * ignores every unmapped bit. All tables are constant and local to this file, and none of the
 * functions keeps state.
 */
#include "lib/ecf/uEcfBematechStatus.h"

#include "lib/core/kxFunc.h"

#include <initializer_list>

namespace {

// Extended status (ST3) messages, UTF-8 encoded to match TBematechErrRec::Mensagem. The codes run
// from 1 to 218 in order, but ProcurarErroEstendido compares each Codigo rather than indexing, so
// the lookup does not rely on that order. A code of 0, a negative code or one above 218 finds
// nothing.
const TBematechErrRec ErrosEstendidos[] = {
    {1, "Comando inválido"},
    {2, "Erro desconhecido"},
    {3, "Número de parâmetro inválido"},
    {4, "Tipo de parâmetro inválido"},
    {5, "Todas alíquotas já programadas"},
    {6, "Totalizador não fiscal já programado"},
    {7, "Cupom fiscal aberto"},
    {8, "Cupom fiscal fechado"},
    {9, "ECF ocupado"},
    {10, "Impressora em erro"},
    {11, "Impressora sem papel"},
    {12, "Impressora com cabeça levantada"},
    {13, "Impressora off line"},
    {14, "Alíquota não programada"},
    {15, "Terminador de string faltando"},
    {16, "Acréscimo ou desconto maior que o total do cupom fiscal"},
    {17, "Cupom fiscal sem item vendido"},
    {18, "Comando não efetivado"},
    {19, "Sem espaço para novas formas de pagamento"},
    {20, "Forma de pagamento não programada"},
    {21, "Índice maior que número de forma de pagamento"},
    {22, "Formas de pagamento encerradas"},
    {23, "Cupom não totalizado"},
    {24, "Comando maior que 7F"},
    {25, "Cupom fiscal aberto e sem item"},
    {26, "Cancelamento não imediatamente após"},
    {27, "Cancelamento já efetuado"},
    {28, "Comprovante de crédito ou débito não permitido ou já emitido"},
    {29, "Meio de pagamento não permite TEF"},
    {30, "Sem comprovante não fiscal aberto"},
    {31, "Comprovante de crédito ou débito já aberto"},
    {32, "Reimpressão não permitida"},
    {33, "Comprovante não fiscal já aberto"},
    {34, "Totalizador não fiscal não programado"},
    {35, "Cupom não fiscal sem item vendido"},
    {36, "Acréscimo e desconto maior que total CNF"},
    {37, "Meio de pagamento não indicado"},
    {38, "Meio de pagamento diferente do total de recebimento"},
    {39, "Não permitido mais de uma sangria ou suprimento"},
    {40, "Relatório já programado"},
    {41, "Relatório gerencial não programado"},
    {42, "Relatório gerencial não permitido"},
    {43, "MFD não inicializada"},
    {44, "MFD ausente"},
    {45, "MFD sem número de série"},
    {46, "MFD já inicializada"},
    {47, "MFD lotada"},
    {48, "Cupom não fiscal aberto"},
    {49, "Memória fiscal desconectada"},
    {50, "Memória fiscal sem número de série da MFD"},
    {51, "Memória fiscal lotada"},
    {52, "Data inicial inválida"},
    {53, "Data final inválida"},
    {54, "Contador de redução Z inicial inválido"},
    {55, "Contador de redução Z final inválido"},
    {56, "Erro de alocação"},
    {57, "Dados do RTC incorretos"},
    {58, "Data anterior ao último documento emitido"},
    {59, "Fora de intervenção técnica"},
    {60, "Em intervenção técnica"},
    {61, "Erro na memória de trabalho"},
    {62, "Já houve movimento no dia"},
    {63, "Bloqueio por RZ"},
    {64, "Forma de pagamento aberta"},
    {65, "Aguardando primeiro proprietário"},
    {66, "Aguardando RZ"},
    {67, "ECF ou loja igual a zero"},
    {68, "Cupom adicional não permitido"},
    {69, "Desconto maior que total vendido em ICMS"},
    {70, "Recebimento não fiscal nulo não permitido"},
    {71, "Acréscimo ou desconto maior que total não fiscal"},
    {72, "Memória fiscal lotada para novo cartucho"},
    {73, "Erro de gravação na MF"},
    {74, "Erro de gravação na MFD"},
    {75, "Dados do RTC anteriores ao último documento armazenado"},
    {76, "Memória fiscal sem espaço para gravar leituras da MFD"},
    {77, "Memória fiscal sem espaço para gravar versão do SB"},
    {78, "Descrição igual a default não permitido"},
    {79, "Extrapolado número de repetições permitidas"},
    {80, "Segunda via do comprovante de crédito ou débito não permitido"},
    {81, "Parcelamento fora da sequência"},
    {82, "Comprovante de crédito ou débito aberto"},
    {83, "Texto com sequência de ESC inválida"},
    {84, "Texto com sequência de ESC incompleta"},
    {85, "Venda com valor nulo"},
    {86, "Estorno de valor nulo"},
    {87, "Forma de pagamento diferente do total da sangria"},
    {88, "Redução não permitida em intervenção técnica"},
    {89, "Aguardando RZ para entrada em intervenção técnica"},
    {90, "Forma de pagamento com valor nulo não permitido"},
    {91, "Acréscimo e desconto maior que valor do ítem"},
    {92, "Autenticação não permitida"},
    {93, "Timeout na validação"},
    {94, "Comando não executado em impressora bilhete de passagem"},
    {95, "Comando não executado em impressora de Cupom Fiscal"},
    {96, "Cupom Não Fiscal fechado"},
    {97, "Parâmetro não ASCII em campo ASCII"},
    {98, "Parâmetro não ASCII num em campo ASCII num"},
    {99, "Tipo de transporte inválido"},
    {100, "Data e hora inválida"},
    {101, "Sem relatório gerencial"},
    {102, "Número do totalizador não fiscal inválido"},
    {103, "Parâmetro de acréscimo ou desconto inválido"},
    {104, "Acréscimo ou desconto em sangria ou suprimento não permitido"},
    {105, "Número do relatório gerencial inválido"},
    {106, "Forma de pagamento fonte não programada"},
    {107, "Forma de pagamento destino não programada"},
    {108, "Estorno maior que forma pagamento"},
    {109, "Caracter numérico na codificação GT não permitido"},
    {110, "Erro na inicialização da MF"},
    {111, "Nome do totalizador em branco não permitido"},
    {112, "Data e hora anteriores ao último doc armazenado"},
    {113, "Parâmetro de acréscimo ou desconto inválido"},
    {114, "Item anterior aos trezentos últimos"},
    {115, "Item não existe ou já cancelado"},
    {116, "Código com espaços não permitido"},
    {117, "Descrição sem caracter alfabético não permitido"},
    {118, "Acréscimo maior que valor do item"},
    {119, "Desconto maior que valor do item"},
    {120, "Desconto em ISS não permitido"},
    {121, "Acréscimo em item já efetuado"},
    {122, "Desconto em item já efetuado"},
    {123, "Erro na Memória Fiscal chamar credenciado"},
    {124, "Aguardando gravação na Memória Fiscal"},
    {125, "Caracter repetido na codificação do GT"},
    {126, "Versão já gravada na memória fiscal"},
    {127, "Estouro de capacidade no cheque"},
    {128, "Timeout na leitura do cheque"},
    {129, "Mês inválido"},
    {130, "Coordenada inválida"},
    {131, "Sobreposição de texto"},
    {132, "Sobreposição de texto no valor"},
    {133, "Sobreposição de texto no extenso"},
    {134, "Sobreposição de texto no favorecido"},
    {135, "Sobreposição de texto na localidade"},
    {136, "Sobreposição de texto no opcional"},
    {137, "Sobreposição de texto no dia"},
    {138, "Sobreposição de texto no mês"},
    {139, "Sobreposição de texto no ano"},
    {140, "Usando mfd de outro ECF"},
    {141, "Primeiro dado diferente de esc ou 1C"},
    {142, "Não permitido alterar sem intervenção técnica"},
    {143, "Dados da última RZ corrompidos"},
    {144, "Comando não permitido no modo inicialização"},
    {145, "Aguardando acerto de relógio"},
    {146, "MFD já inicializada para outra memoria fiscal"},
    {147, "Aguardando acerto do relógio ou desbloqueio pelo teclado"},
    {148, "Valor forma de pagamento maior que máximo permitido"},
    {149, "Razão social em branco"},
    {150, "Nome de fantasia em branco"},
    {151, "Endereço em branco"},
    {152, "Estorno de CDC não permitido"},
    {153, "Dados do proprietário iguais ao atual"},
    {154, "Estorno de forma de pagamento não permitido"},
    {155, "Descricao forma de pagamento igual já programada"},
    {156, "Acerto de horário de verão só imediatamente após Redução Z"},
    {157, "Intervenção técnica não permitida MF reservada para Redução Z"},
    {158, "Senha CNPJ inválida"},
    {159, "Timeout na inicialização de nova MF"},
    {160, "Dados da MFD não encontrados"},
    {161, "Sangria ou Suprimento devem ser únicos no comprovante não fiscal"},
    {162, "Índice da forma de pagamento nulo não permitido"},
    {163, "UF de destino inválida"},
    {164, "Tipo de transporte incompatível com a UF de destino"},
    {165, "Descrição do primeiro item do Bilhete de passagem diferente de \"TARIFA\""},
    {166, "Aguardando impressão de cheque ou autenticação"},
    {167, "Programação de CNPJ e IE preenchido com espaços em branco não permitido"},
    {168, "Programação de UF preenchido com espaços em branco não permitido"},
    {169, "Número de impressões da fita detalhe nesta intervenção técnica esgotado"},
    {170, "Cupom fiscal já sub-totalizado"},
    {171, "Cupom não sub-totalizado"},
    {172, "Acréscimo em sub-total já efetuado"},
    {173, "Desconto em sub-total já efetuado"},
    {174, "Acréscimo com valor nulo não permitido"},
    {175, "Desconto com valor nulo não permitido"},
    {176, "Cancelamento de acréscimo ou desconto em sub-total não permitido"},
    {177, "Data inválida"},
    {178, "Valor do cheque nulo não permitido"},
    {179, "Valor do cheque inválido"},
    {180, "Cheque sem a informação da localidade não permitido"},
    {181, "Cancelamento de acréscimo em item não permitido"},
    {182, "Cancelamento de desconto em item não permitido"},
    {183, "Número máximo de itens atingido"},
    {184, "Número do item nulo não permitido"},
    {185, "Mais que duas alíquotas diferentes no Bilhete de Passagem não permitido"},
    {186, "Acréscimo ou Desconto em item não permitido"},
    {187, "Cancelamento de acréscimo ou desconto em item não permitido"},
    {188, "Clichê já impresso"},
    {189, "Texto opcional do cheque excedeu o máximo de linhas permitido"},
    {190, "Impressão automática no verso não disponível neste equipamento"},
    {191, "Timeout na inserção do cheque"},
    {192, "Overflow na capacidade de texto do comprovante de débito ou crédito"},
    {193, "Programação de espaços entre cupons menor que o mínimo permitido"},
    {194, "Equipamento não possui leitor de cheque"},
    {195, "Programação de alíquota com valor nulo não permitido"},
    {196, "Parâmetro baud rate inválido"},
    {197, "Configuração permitida somente pela porta do fisco"},
    {198, "Valor total do item excede 11 dígitos"},
    {199, "Programação da moeda com espaços em branco não permitido"},
    {200, "Casa decimais devem ser programadas com 2 ou 3"},
    {201, "Não permite cadastrar usuários diferentes na mesma MFD"},
    {202, "Identificação do consumidor não permitido para sangria ou suprimento"},
    {203, "Casas decimais em quantidade maior do que a permitida"},
    {204, "Casas decimais do unitário maior do que o permitido"},
    {205, "Posição reservada para ICMS"},
    {206, "Posição reservada para ISS"},
    {207, "Todas as alíquotas com a mesma vinculação não permitido"},
    {208, "Data de embarque anterior a data de emissão"},
    {209, "Alíquota de ISS não permitida sem inscrição municipal"},
    {210, "Retorno pacote cliche fora da sequência"},
    {211, "Espaço para armazenamento do cliche esgotado"},
    {212, "Cliche gráfico não disponível para confirmação"},
    {213, "CRC do cliche gráfico diferente do informado"},
    {214, "Intervalo inválido"},
    {215, "Usuário já programado"},
    {216, "Erro desconhecido"},
    {217, "Detectada abertura do equipamento"},
    {218, "Cancelamento de acréscimo/desconto não permitido"},
};

// One row of the ST1 and ST2 message tables: the bit tested and the text reported when it is set.
struct BitMensagem
{
    // Bit position from 0, the lowest, to 7.
    int bit;
    // UTF-16 text read with QString::fromUtf16. The ST1 texts start with ": " because MensagemST1
    // puts the byte's value in front of them.
    const char16_t *texto;
};

// Bits 6 and 1 of ST1 are no error.
const BitMensagem BitsST1[] = {
    {7, u": Fim de Papel"},
    {5, u": Erro no relógio da impressora"},
    {4, u": Impressora em erro"},
    {3, u": Comando não iniciado com ESC"},
    {2, u": Comando Inexistente"},
    {0, u": Nº de Parâmetros Inválidos"},
};

// ST2 texts, highest bit first. Unlike ST1, all eight bits are listed and the texts carry no
// prefix. MensagemST2's menorBit lets a caller leave out the low bits: with menorBit 1, bit 0 is
// never reported.
const BitMensagem BitsST2[] = {
    {7, u"Tipo de parâmetro do método inválido"},
    {6, u"Memória fiscal cheia"},
    {5, u"Erro na memória RAM"},
    {4, u"Alíquota não programada"},
    {3, u"Capacidade de alíquotas esgotada"},
    {2, u"Cancelamento não permitido"},
    {1, u"CNPJ/IE não programados"},
    {0, u"Comando não Executado"},
};

// Pairs a bit with the status element that its being set adds.
struct BitElemento
{
    int bit;
    int elemento;
};

// Builds a status set by testing each bit of the map against the value taken as unsigned. Bits
// outside the map add nothing, and a value of 0 gives an empty set. The map's order does not
// matter, since each set bit is included independently of the others.
TEcfStatus Elementos(qint32 valor, std::initializer_list<BitElemento> mapa)
{
    TEcfStatus status;
    for (const BitElemento &item : mapa) {
        if (IsBitSet(quint32(valor), item.bit))
            status.Include(item.elemento);
    }
    return status;
}

} // namespace

// Example: 40 (bits 5 and 3) gives "40: Erro no relógio da impressora", because bit 5 comes first
// in the table; bit 3's text is not reported. A value with only bits 6 and 1 set, such as 66,
// returns an empty string.
QString MensagemST1(qint32 valor)
{
    for (const BitMensagem &item : BitsST1) {
        if (IsBitSet(quint32(valor), item.bit))
            return QString::number(valor) + QString::fromUtf16(item.texto);
    }
    return QString();
}

// Example: valor 3 (bits 1 and 0) gives "CNPJ/IE não programados" with menorBit 0 or 1. With
// menorBit 2 or more it gives an empty string, since both set bits fall below the limit. A
// menorBit of 8 or more always yields an empty string.
QString MensagemST2(qint32 valor, int menorBit)
{
    for (const BitMensagem &item : BitsST2) {
        // The menorBit test comes first, so bits under the limit are skipped even when set.
        if (item.bit >= menorBit && IsBitSet(quint32(valor), item.bit))
            return QString::fromUtf16(item.texto);
    }
    return QString();
}

// Linear search over the table. The pointer returned points into static storage and stays valid
// for the program's whole run, so callers need not copy or free it.
const TBematechErrRec *ProcurarErroEstendido(qint32 codigo)
{
    for (const TBematechErrRec &registro : ErrosEstendidos) {
        if (registro.Codigo == codigo)
            return &registro;
    }
    return nullptr;
}

// Example: 130 (bits 7 and 1) gives elements 7 and 2. Bits 5, 3, 2 and 0, which MensagemST1
// reports as errors, add no element here.
TEcfStatus ElementosST1(qint32 st1)
{
    return Elementos(st1, {{7, 7}, {6, 8}, {4, 12}, {1, 2}});
}

// Example: 9 (bits 0 and 3) gives elements 2 and 4. Bits 4 and 6 are never mapped and add nothing.
TEcfStatus ElementosFlagsFiscais(qint32 flags)
{
    return Elementos(flags, {{0, 2}, {1, 3}, {2, 5}, {3, 4}, {5, 6}, {7, 10}});
}
