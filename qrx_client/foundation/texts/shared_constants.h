#pragma once

// Texts that the server layer, the login, the main frame and the order and query dialogs share:
// server paths, header values, session and reply keys, status values, codes and their labels.
// Narrow texts in GBK, fixed for the life of the process. Read them from functions, not from
// other static initialisers.
//
// Host names, ports and download addresses that an installation chooses are not here: they are
// settings (server_defaults.h), defaulting to the ports and schemes below.

#include <string>

// Servers
inline const std::string SERVER_SCHEME = "https";
inline const std::string QUOTE_SERVER_NAME = "澜石银行禾悦宝行情主站";
inline const std::string QUOTE_SERVER_PORT = "443";
inline const std::string SERVER_CONTEXT_PATH = "/kpaapp";
inline const std::string TRADE_SERVER_NAME = "澜石银行禾悦宝交易主站";
inline const std::string TRADE_SERVER_PORT = "443";

// Operation paths: all under the context path.
inline const std::string PATH_INS_OPEN = SERVER_CONTEXT_PATH + "/insOpen.do";
inline const std::string PATH_LOGIN = SERVER_CONTEXT_PATH + "/login.do";
inline const std::string PATH_UN_QUERY = SERVER_CONTEXT_PATH + "/unQuery.do";
inline const std::string PATH_GET_SESSION = SERVER_CONTEXT_PATH + "/getSession.do";
inline const std::string PATH_OR_OPEN = SERVER_CONTEXT_PATH + "/orOpen.do";
inline const std::string PATH_ORC_OPEN = SERVER_CONTEXT_PATH + "/orcOpen.do";
inline const std::string PATH_INS_CLOSE = SERVER_CONTEXT_PATH + "/insClose.do";
inline const std::string PATH_OR_CLOSE = SERVER_CONTEXT_PATH + "/orClose.do";
inline const std::string PATH_OR_QUERY = SERVER_CONTEXT_PATH + "/orQuery.do";
inline const std::string PATH_CON_QUERY = SERVER_CONTEXT_PATH + "/conQuery.do";
inline const std::string PATH_FUND_TRANS_QUERY = SERVER_CONTEXT_PATH + "/fundTransQuery.do";
inline const std::string PATH_FUND_TRANSFORM = SERVER_CONTEXT_PATH + "/fundTransform.do";
// The server spells both password paths with three s.
inline const std::string PATH_CHANGE_PASSWORD = SERVER_CONTEXT_PATH + "/changePasssword.do";
inline const std::string PATH_CHANGE_COMM_PASSWORD =
    SERVER_CONTEXT_PATH + "/changeCommPasssword.do";
inline const std::string PATH_UPDATE_OR = SERVER_CONTEXT_PATH + "/updateOr.do";
inline const std::string PATH_QUERY_ACCOUNT_INFO = SERVER_CONTEXT_PATH + "/queryAccountInfo.do";
inline const std::string PATH_ADD_OPERATOR = SERVER_CONTEXT_PATH + "/addOperator.do";
inline const std::string PATH_DEL_OPERATOR = SERVER_CONTEXT_PATH + "/delOperator.do";
inline const std::string PATH_SYS = SERVER_CONTEXT_PATH + "/sys.do";
inline const std::string PATH_VALIDATE_CLOSE = SERVER_CONTEXT_PATH + "/validateClose.do";
inline const std::string PATH_LOG_OUT = SERVER_CONTEXT_PATH + "/logOut.do";
inline const std::string PATH_GET_PVK = SERVER_CONTEXT_PATH + "/getPvk.do";
inline const std::string PATH_ADD_IN_IMAGE = SERVER_CONTEXT_PATH + "/AddInYard/AddInImage";

// Download server: the version file. The installer's address is a setting.
inline const std::string DOWNLOAD_SCHEME = "http";
inline const std::string DOWNLOAD_PORT = "80";
inline const std::string VERSION_FILE_PATH = "/netbank/download/cn/dwpgr/version.ini";

inline const std::string PATH_UPLOAD_ERROR_MSG = SERVER_CONTEXT_PATH + "/uploadErrorMsg.do";
inline const std::string PATH_PDTR_QUERY = SERVER_CONTEXT_PATH + "/pdtrQuery.do";
inline const std::string PATH_CTR_INFO = SERVER_CONTEXT_PATH + "/ctrInfo.do";
inline const std::string PATH_PRD_INFO = SERVER_CONTEXT_PATH + "/prdInfo.do";
inline const std::string PATH_DEV_INFO = SERVER_CONTEXT_PATH + "/devInfo.do";
inline const std::string PATH_CTR_QUERY = SERVER_CONTEXT_PATH + "/ctrQuery.do";
inline const std::string PATH_PDP_QUERY = SERVER_CONTEXT_PATH + "/pdpQuery.do";
inline const std::string PATH_PDADR_QUERY = SERVER_CONTEXT_PATH + "/pdadrQuery.do";
inline const std::string PATH_PHY_DEV = SERVER_CONTEXT_PATH + "/phyDev.do";
inline const std::string PATH_BRCH_CRM = SERVER_CONTEXT_PATH + "/brchCrm.do";
inline const std::string PATH_BASE_INFO_QUE = SERVER_CONTEXT_PATH + "/baseInfoQue.do";

// Values of the header lines "channelId" and "fxversion" sent with every request.
inline const std::string CHANNEL_ID = "CS";
inline const std::string FX_VERSION = "2.0";

// Login "type" of each customer kind, and the verification-mode codes.
inline const std::string LOGIN_TYPE_PERSONAL = "I";
inline const std::string LOGIN_TYPE_COMPANY_ADMIN = "M";
inline const std::string LOGIN_TYPE_COMPANY_TRADER = "D";
inline const std::string MODE_1 = "1";
inline const std::string MODE_2 = "2";
inline const std::string MODE_3 = "3";

// Session and reply keys, reply status values.
inline const std::string SESSION_KEY_PRODUCTS = "sessioncplb";
inline const std::string SESSION_KEY_PARAMETERS = "sessionParameter";
inline const std::string SESSION_KEY_POINTS = "sessionPoint";
inline const std::string JSON_KEY_INFO = "jsoninfo";
inline const std::string JSON_KEY_TYPE = "jsontype";
inline const std::string JSONTYPE_FAIL = "0";
inline const std::string JSONTYPE_SESSION_9999 = "9999";
inline const std::string JSONTYPE_SESSION_9998 = "9998";
inline const std::string JSON_KEY_ARRAY = "array";

// Directions: "B" is a sell, "O" a buy.
inline const std::string DIRECTION_SELL = "B";
inline const std::string DIRECTION_BUY = "O";
inline const std::string LABEL_BUY = "买";
inline const std::string LABEL_SELL = "卖";

// Codes and their labels.
inline const std::string ACCOUNT_STATUS_NORMAL = "N";
inline const std::string ACCOUNT_STATUS_CLOSED = "D";
inline const std::string ACCOUNT_STATUS_NONE = "E";
inline const std::string ACCOUNT_STATUS_NORMAL_LABEL = "正常";
inline const std::string ACCOUNT_STATUS_CLOSED_LABEL = "销户";
inline const std::string ACCOUNT_STATUS_NONE_LABEL = "无此账户";
inline const std::string CUSTOMER_LEVEL_A = "A";
inline const std::string CUSTOMER_LEVEL_B = "B";
inline const std::string CUSTOMER_LEVEL_C = "C";
inline const std::string CUSTOMER_LEVEL_A_LABEL = "普通客户";
inline const std::string CUSTOMER_LEVEL_B_LABEL = "至尊客户";
inline const std::string CUSTOMER_LEVEL_C_LABEL = "白金客户";
inline const std::string CURRENCY_CNY = "CNY";
inline const std::string CURRENCY_USD = "USD";
inline const std::string CURRENCY_CNY_LABEL = "人民币";
inline const std::string CURRENCY_USD_LABEL = "美元";

// Precious-metal products quoted in yuan per gram.
inline const std::string PRODUCT_GOLD_CNY = "XAUCNY";
inline const std::string PRODUCT_SILVER_CNY = "XAGCNY";
