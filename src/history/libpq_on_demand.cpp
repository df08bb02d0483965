// libpq, the PostgreSQL client library of the team's history server, loaded the first time the
// server is used: with its own libraries (Kerberos, LDAP, SASL, TLS) it would take a good part of
// the window's start, and most starts never reach a server. The program is not linked against
// it; these are the calls it makes, each handed to the library's own on first use.

#include <dlfcn.h>
#include <libpq-fe.h>

#include <string>

#include "history/history_store.h"

namespace kesta::history {
namespace {

void* Library() {
  static void* const library = [] {
    void* handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    return handle ? handle : dlopen("libpq.so", RTLD_NOW | RTLD_LOCAL);
  }();
  return library;
}

// The library's own function `name`; a missing library is the server's failure, as any other.
template <typename Function>
Function* Resolve(const char* name) {
  void* library = Library();
  void* symbol = library ? dlsym(library, name) : nullptr;
  if (!symbol) {
    const char* reason = dlerror();
    throw HistoryError(HistoryError::Kind::Io,
                       std::string("библиотека PostgreSQL (libpq.so.5) не загружена: ") + (reason ? reason : name));
  }
  return reinterpret_cast<Function*>(symbol);
}

}  // namespace
}  // namespace kesta::history

using kesta::history::Resolve;

// Each forwards to the function of the same name in libpq, found once.
#define KESTA_FORWARD(name, ...)                        \
  static auto* const real = Resolve<decltype(::name)>(#name); \
  return real(__VA_ARGS__);

extern "C" {

PGconn* PQconnectdb(const char* conninfo) { KESTA_FORWARD(PQconnectdb, conninfo) }
PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expandDbname) {
  KESTA_FORWARD(PQconnectdbParams, keywords, values, expandDbname)
}
ConnStatusType PQstatus(const PGconn* conn) { KESTA_FORWARD(PQstatus, conn) }
char* PQerrorMessage(const PGconn* conn) { KESTA_FORWARD(PQerrorMessage, conn) }
void PQfinish(PGconn* conn) { KESTA_FORWARD(PQfinish, conn) }
PGresult* PQexec(PGconn* conn, const char* query) { KESTA_FORWARD(PQexec, conn, query) }
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
  KESTA_FORWARD(PQexecParams, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                resultFormat)
}
ExecStatusType PQresultStatus(const PGresult* res) { KESTA_FORWARD(PQresultStatus, res) }
char* PQresultErrorMessage(const PGresult* res) { KESTA_FORWARD(PQresultErrorMessage, res) }
char* PQresultErrorField(const PGresult* res, int fieldcode) { KESTA_FORWARD(PQresultErrorField, res, fieldcode) }
int PQntuples(const PGresult* res) { KESTA_FORWARD(PQntuples, res) }
char* PQgetvalue(const PGresult* res, int tupNum, int fieldNum) { KESTA_FORWARD(PQgetvalue, res, tupNum, fieldNum) }
int PQgetlength(const PGresult* res, int tupNum, int fieldNum) { KESTA_FORWARD(PQgetlength, res, tupNum, fieldNum) }
int PQgetisnull(const PGresult* res, int tupNum, int fieldNum) { KESTA_FORWARD(PQgetisnull, res, tupNum, fieldNum) }
void PQclear(PGresult* res) { KESTA_FORWARD(PQclear, res) }
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
  KESTA_FORWARD(PQconninfoParse, conninfo, errmsg)
}
void PQconninfoFree(PQconninfoOption* connOptions) { KESTA_FORWARD(PQconninfoFree, connOptions) }
void PQfreemem(void* ptr) { KESTA_FORWARD(PQfreemem, ptr) }

// The asynchronous calls: every wait is the program's own, on the socket.
PGconn* PQconnectStartParams(const char* const* keywords, const char* const* values, int expandDbname) {
  KESTA_FORWARD(PQconnectStartParams, keywords, values, expandDbname)
}
PostgresPollingStatusType PQconnectPoll(PGconn* conn) { KESTA_FORWARD(PQconnectPoll, conn) }
int PQsocket(const PGconn* conn) { KESTA_FORWARD(PQsocket, conn) }
int PQsetnonblocking(PGconn* conn, int arg) { KESTA_FORWARD(PQsetnonblocking, conn, arg) }
int PQsendQuery(PGconn* conn, const char* query) { KESTA_FORWARD(PQsendQuery, conn, query) }
int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat) {
  KESTA_FORWARD(PQsendQueryParams, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                resultFormat)
}
int PQflush(PGconn* conn) { KESTA_FORWARD(PQflush, conn) }
int PQconsumeInput(PGconn* conn) { KESTA_FORWARD(PQconsumeInput, conn) }
int PQisBusy(PGconn* conn) { KESTA_FORWARD(PQisBusy, conn) }
PGresult* PQgetResult(PGconn* conn) { KESTA_FORWARD(PQgetResult, conn) }
PGcancel* PQgetCancel(PGconn* conn) { KESTA_FORWARD(PQgetCancel, conn) }
int PQcancel(PGcancel* cancel, char* errbuf, int errbufsize) { KESTA_FORWARD(PQcancel, cancel, errbuf, errbufsize) }
void PQfreeCancel(PGcancel* cancel) { KESTA_FORWARD(PQfreeCancel, cancel) }
PQnoticeReceiver PQsetNoticeReceiver(PGconn* conn, PQnoticeReceiver proc, void* arg) {
  KESTA_FORWARD(PQsetNoticeReceiver, conn, proc, arg)
}

}  // extern "C"
