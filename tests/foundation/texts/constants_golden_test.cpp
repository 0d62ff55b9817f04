// Every shared constant whose text is fixed, byte for byte in GBK.

#include <gtest/gtest.h>

#include <string>

#include "gbk_golden.h"
#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

// One row per constant. name only labels a failure, value points at the client's own global
// string, and expected is UTF-8 text that gbk_of turns into GBK before the comparison.
struct constant_case {
    const char* name;
    // The array stores addresses rather than copies because it is initialised at load time, when
    // the constants defined in another file may not yet be constructed. The pointers are followed
    // only inside the test body, after all static initialisation has finished.
    const std::string* value;
    // char8_t accepts u8 literals, whose bytes are UTF-8 whatever the compiler's execution charset
    // is, so the Chinese expectations stay stable.
    const char8_t* expected;
};

// Adding a constant means adding a row here. The trailing numbers are kept as they stand. If a
// row's expected text cannot be expressed in GBK, gbk_of throws, which fails the whole test rather
// than that row alone. ASCII rows convert to themselves, so for them the check guards against
// changed characters, lost or extra bytes, and wrong lengths.
const constant_case constants[] = {
    {"SERVER_SCHEME", &SERVER_SCHEME, u8"https"},                                      // 0
    {"QUOTE_SERVER_NAME", &QUOTE_SERVER_NAME, u8"澜石银行禾悦宝行情主站"},             // 1
    {"QUOTE_SERVER_PORT", &QUOTE_SERVER_PORT, u8"443"},                                // 3
    {"SERVER_CONTEXT_PATH", &SERVER_CONTEXT_PATH, u8"/kpaapp"},                        // 4
    {"TRADE_SERVER_NAME", &TRADE_SERVER_NAME, u8"澜石银行禾悦宝交易主站"},             // 5
    {"TRADE_SERVER_PORT", &TRADE_SERVER_PORT, u8"443"},                                // 7
    {"PATH_INS_OPEN", &PATH_INS_OPEN, u8"/kpaapp/insOpen.do"},                         // 8
    {"PATH_LOGIN", &PATH_LOGIN, u8"/kpaapp/login.do"},                                 // 9
    {"PATH_UN_QUERY", &PATH_UN_QUERY, u8"/kpaapp/unQuery.do"},                         // 10
    {"PATH_GET_SESSION", &PATH_GET_SESSION, u8"/kpaapp/getSession.do"},                // 11
    {"PATH_OR_OPEN", &PATH_OR_OPEN, u8"/kpaapp/orOpen.do"},                            // 12
    {"PATH_ORC_OPEN", &PATH_ORC_OPEN, u8"/kpaapp/orcOpen.do"},                         // 13
    {"PATH_INS_CLOSE", &PATH_INS_CLOSE, u8"/kpaapp/insClose.do"},                      // 14
    {"PATH_OR_CLOSE", &PATH_OR_CLOSE, u8"/kpaapp/orClose.do"},                         // 15
    {"PATH_OR_QUERY", &PATH_OR_QUERY, u8"/kpaapp/orQuery.do"},                         // 16
    {"PATH_CON_QUERY", &PATH_CON_QUERY, u8"/kpaapp/conQuery.do"},                      // 17
    {"PATH_FUND_TRANS_QUERY", &PATH_FUND_TRANS_QUERY, u8"/kpaapp/fundTransQuery.do"},  // 18
    {"PATH_FUND_TRANSFORM", &PATH_FUND_TRANSFORM, u8"/kpaapp/fundTransform.do"},       // 19
    {"PATH_CHANGE_PASSWORD", &PATH_CHANGE_PASSWORD, u8"/kpaapp/changePasssword.do"},   // 20
    {"PATH_CHANGE_COMM_PASSWORD", &PATH_CHANGE_COMM_PASSWORD,
     u8"/kpaapp/changeCommPasssword.do"},                                                    // 21
    {"PATH_UPDATE_OR", &PATH_UPDATE_OR, u8"/kpaapp/updateOr.do"},                            // 22
    {"PATH_QUERY_ACCOUNT_INFO", &PATH_QUERY_ACCOUNT_INFO, u8"/kpaapp/queryAccountInfo.do"},  // 23
    {"PATH_ADD_OPERATOR", &PATH_ADD_OPERATOR, u8"/kpaapp/addOperator.do"},                   // 24
    {"PATH_DEL_OPERATOR", &PATH_DEL_OPERATOR, u8"/kpaapp/delOperator.do"},                   // 27
    {"PATH_SYS", &PATH_SYS, u8"/kpaapp/sys.do"},                                             // 28
    {"PATH_VALIDATE_CLOSE", &PATH_VALIDATE_CLOSE, u8"/kpaapp/validateClose.do"},             // 29
    {"PATH_LOG_OUT", &PATH_LOG_OUT, u8"/kpaapp/logOut.do"},                                  // 30
    {"PATH_GET_PVK", &PATH_GET_PVK, u8"/kpaapp/getPvk.do"},                                  // 31
    {"PATH_ADD_IN_IMAGE", &PATH_ADD_IN_IMAGE, u8"/kpaapp/AddInYard/AddInImage"},             // 33
    {"DOWNLOAD_SCHEME", &DOWNLOAD_SCHEME, u8"http"},                                         // 34
    {"DOWNLOAD_PORT", &DOWNLOAD_PORT, u8"80"},                                               // 36
    {"VERSION_FILE_PATH", &VERSION_FILE_PATH, u8"/netbank/download/cn/dwpgr/version.ini"},   // 37
    {"PATH_UPLOAD_ERROR_MSG", &PATH_UPLOAD_ERROR_MSG, u8"/kpaapp/uploadErrorMsg.do"},        // 39
    {"PATH_PDTR_QUERY", &PATH_PDTR_QUERY, u8"/kpaapp/pdtrQuery.do"},                         // 43
    {"PATH_CTR_INFO", &PATH_CTR_INFO, u8"/kpaapp/ctrInfo.do"},                               // 44
    {"PATH_PRD_INFO", &PATH_PRD_INFO, u8"/kpaapp/prdInfo.do"},                               // 45
    {"PATH_DEV_INFO", &PATH_DEV_INFO, u8"/kpaapp/devInfo.do"},                               // 46
    {"PATH_CTR_QUERY", &PATH_CTR_QUERY, u8"/kpaapp/ctrQuery.do"},                            // 47
    {"PATH_PDP_QUERY", &PATH_PDP_QUERY, u8"/kpaapp/pdpQuery.do"},                            // 48
    {"PATH_PDADR_QUERY", &PATH_PDADR_QUERY, u8"/kpaapp/pdadrQuery.do"},                      // 49
    {"PATH_PHY_DEV", &PATH_PHY_DEV, u8"/kpaapp/phyDev.do"},                                  // 50
    {"PATH_BRCH_CRM", &PATH_BRCH_CRM, u8"/kpaapp/brchCrm.do"},                               // 51
    {"PATH_BASE_INFO_QUE", &PATH_BASE_INFO_QUE, u8"/kpaapp/baseInfoQue.do"},                 // 52
    {"CHANNEL_ID", &CHANNEL_ID, u8"CS"},                                                     // 53
    {"FX_VERSION", &FX_VERSION, u8"2.0"},                                                    // 54
    {"LOGIN_TYPE_PERSONAL", &LOGIN_TYPE_PERSONAL, u8"I"},                                    // 55
    {"LOGIN_TYPE_COMPANY_ADMIN", &LOGIN_TYPE_COMPANY_ADMIN, u8"M"},                          // 56
    {"LOGIN_TYPE_COMPANY_TRADER", &LOGIN_TYPE_COMPANY_TRADER, u8"D"},                        // 57
    {"MODE_1", &MODE_1, u8"1"},                                                              // 62
    {"MODE_2", &MODE_2, u8"2"},                                                              // 63
    {"MODE_3", &MODE_3, u8"3"},                                                              // 64
    {"SESSION_KEY_PRODUCTS", &SESSION_KEY_PRODUCTS, u8"sessioncplb"},                        // 68
    {"SESSION_KEY_PARAMETERS", &SESSION_KEY_PARAMETERS, u8"sessionParameter"},               // 69
    {"SESSION_KEY_POINTS", &SESSION_KEY_POINTS, u8"sessionPoint"},                           // 70
    {"JSON_KEY_INFO", &JSON_KEY_INFO, u8"jsoninfo"},                                         // 76
    {"JSON_KEY_TYPE", &JSON_KEY_TYPE, u8"jsontype"},                                         // 77
    {"JSONTYPE_FAIL", &JSONTYPE_FAIL, u8"0"},                                                // 79
    {"JSONTYPE_SESSION_9999", &JSONTYPE_SESSION_9999, u8"9999"},                             // 80
    {"JSONTYPE_SESSION_9998", &JSONTYPE_SESSION_9998, u8"9998"},                             // 81
    {"JSON_KEY_ARRAY", &JSON_KEY_ARRAY, u8"array"},                                          // 82
    {"DIRECTION_SELL", &DIRECTION_SELL, u8"B"},                                              // 133
    {"DIRECTION_BUY", &DIRECTION_BUY, u8"O"},                                                // 134
    {"LABEL_BUY", &LABEL_BUY, u8"买"},                                                       // 139
    {"LABEL_SELL", &LABEL_SELL, u8"卖"},                                                     // 140
    {"ACCOUNT_STATUS_NORMAL", &ACCOUNT_STATUS_NORMAL, u8"N"},                                // 148
    {"ACCOUNT_STATUS_CLOSED", &ACCOUNT_STATUS_CLOSED, u8"D"},                                // 149
    {"ACCOUNT_STATUS_NONE", &ACCOUNT_STATUS_NONE, u8"E"},                                    // 150
    {"ACCOUNT_STATUS_NORMAL_LABEL", &ACCOUNT_STATUS_NORMAL_LABEL, u8"正常"},                 // 151
    {"ACCOUNT_STATUS_CLOSED_LABEL", &ACCOUNT_STATUS_CLOSED_LABEL, u8"销户"},                 // 152
    {"ACCOUNT_STATUS_NONE_LABEL", &ACCOUNT_STATUS_NONE_LABEL, u8"无此账户"},                 // 153
    {"CUSTOMER_LEVEL_A", &CUSTOMER_LEVEL_A, u8"A"},                                          // 154
    {"CUSTOMER_LEVEL_B", &CUSTOMER_LEVEL_B, u8"B"},                                          // 155
    {"CUSTOMER_LEVEL_C", &CUSTOMER_LEVEL_C, u8"C"},                                          // 156
    {"CUSTOMER_LEVEL_A_LABEL", &CUSTOMER_LEVEL_A_LABEL, u8"普通客户"},                       // 157
    {"CUSTOMER_LEVEL_B_LABEL", &CUSTOMER_LEVEL_B_LABEL, u8"至尊客户"},                       // 158
    {"CUSTOMER_LEVEL_C_LABEL", &CUSTOMER_LEVEL_C_LABEL, u8"白金客户"},                       // 159
    {"CURRENCY_CNY", &CURRENCY_CNY, u8"CNY"},                                                // 160
    {"CURRENCY_USD", &CURRENCY_USD, u8"USD"},                                                // 161
    {"CURRENCY_CNY_LABEL", &CURRENCY_CNY_LABEL, u8"人民币"},                                 // 162
    {"CURRENCY_USD_LABEL", &CURRENCY_USD_LABEL, u8"美元"},                                   // 163
    {"PRODUCT_GOLD_CNY", &PRODUCT_GOLD_CNY, u8"XAUCNY"},                                     // 164
    {"PRODUCT_SILVER_CNY", &PRODUCT_SILVER_CNY, u8"XAGCNY"},                                 // 165
};

// EXPECT rather than ASSERT lets one run report every mismatching row, each tagged with its
// constant's name.
TEST(ConstantsGolden, EveryConstantMatchesByteForByte) {
    for (const constant_case& c : constants) {
        // std::string equality compares both length and bytes, so "443" matches only a value of
        // exactly those three bytes; "443" followed by a stray NUL would fail.
        EXPECT_EQ(*c.value, gbk_of(c.expected)) << c.name;
    }
}

// Pins a few labels to hand-written bytes without going through iconv. A converter that mapped
// these characters differently on some system would therefore fail here even if the first test
// still passed.
TEST(ConstantsGolden, LabelsAreGbk) {
    EXPECT_EQ(LABEL_BUY, "\xC2\xF2");
    EXPECT_EQ(LABEL_SELL, "\xC2\xF4");
    EXPECT_EQ(CURRENCY_USD_LABEL, "\xC3\xC0\xD4\xAA");
}

}  // namespace
