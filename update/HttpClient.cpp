/*
 * Checks addresses and runs blocking HTTP(S) transfers through libcurl, plus small JSON and
 * version-text helpers. Both postJson and downloadToFile follow the same path: initHttp, a fresh
 * easy handle, and then prepare, which parses and checks the address, rebuilds it and sets the
 * shared transport options. Each then attaches its own write sink, runs curl_easy_perform, and
 * turns the flags its callbacks left behind, together with the response code, into one error text.
 * A per-call CancelWatch is shared with the progress callback, and each sink records why its
 * callback stopped a transfer, so that cancels, oversize replies, disk errors and network failures
 * get distinct messages.
 */
#include "update/HttpClient.h"

#include "engine/platform/Files.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

// [SECTION] Addresses
// [SECTION] Transfers (shared set-up)
// [SECTION] POST
// [SECTION] GET into a file
// [SECTION] JSON and version helpers

namespace zlvr::net {

namespace {

// Sent as the User-Agent on every transfer set up by prepare.
constexpr const char* kUserAgent = "Zelvora/1.0";
// 1u << 20 is 1,048,576 bytes, the cap onReplyBytes enforces on a POST reply body.
constexpr size_t kMaxReplyBytes = 1u << 20;

} // namespace

void initHttp() {
    static std::once_flag once;
    // call_once runs curl_global_init a single time even when several threads call initHttp at
    // once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// [SECTION] Addresses

namespace {

// A base-10 number as strtol reads it: leading blanks, an optional sign,
// digits; reading stops at the first other character. False without digits or
// outside the int range.
bool readLeadingInt(const std::string& text, int& value) {
    // Worked example: " 8080x" skips the blank, reads 8080, stops at 'x' and returns true.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + (text[i] - '0');
        // The check stops at INT_MAX+1 so the long long can never overflow, while still letting
        // "-2147483648" through to the range check below.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (digits == 0) return false;
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// The host is handed to the transfer library inside a rebuilt address, so it
// may hold nothing that could change how that address is read (user info,
// another port, a path).
bool isPlainHost(const std::string& host) {
    // A bracketed host may hold only hex digits, ':' and '.' between the brackets, so "[::1]"
    // passes.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        for (size_t i = 1; i + 1 < host.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.') return false;
        return true;
    }
    // A plain host allows letters, digits, '.', '-' and '_'. For example, "user@host" fails on '@'
    // and "a/b" fails on '/'.
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    return !host.empty();
}

} // namespace

bool parseUrl(const std::string& address, ParsedUrl& result) {
    std::string rest;
    if (address.starts_with("https://")) {
        result.secure = true;
        result.port = 443;
        rest = address.substr(8);
    } else if (address.starts_with("http://")) {
        result.secure = false;
        result.port = 80;
        rest = address.substr(7);
    } else {
        return false;
    }
    const size_t slash = rest.find('/');
    const std::string hostPart = rest.substr(0, slash);
    // Everything from the first '/' is kept as the path, query included. With no '/', the whole
    // remainder is taken as the host part.
    result.path = slash == std::string::npos ? "/" : rest.substr(slash);

    std::string portText;
    bool hasPort = false;
    // Worked example: "[::1]:8080" gives host "[::1]" and port text "8080". Anything after ']'
    // other than ":port" is refused.
    if (hostPart.starts_with('[')) {
        const size_t close = hostPart.find(']');
        if (close == std::string::npos) return false;
        result.host = hostPart.substr(0, close + 1);
        const std::string after = hostPart.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            hasPort = true;
            portText = after.substr(1);
        }
    } else {
        // The split happens at the first colon. For example, "a:b:c" gives host "a" and port text
        // "b:c", which then fails because it has no leading digits.
        const size_t colon = hostPart.find(':');
        result.host = hostPart.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = hostPart.substr(colon + 1);
        }
    }
    if (hasPort) {
        int port = 0;
        // Because only leading digits count, "8080abc" becomes port 8080, while "0" and "70000"
        // are refused by the range check.
        if (!readLeadingInt(portText, port) || port < 1 || port > 65535) return false;
        result.port = port;
    }
    return !result.host.empty();
}

bool isLoopbackHost(const std::string& host) {
    std::string lower;
    // Lower-cased first so "LOCALHOST" and "[::1]" match in any case.
    for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost" || lower == "[::1]" || lower == "::1") return true;
    // Dotted IPv4 with four decimal parts, the first one 127.
    int parts[4] = {};
    int count = 0;
    size_t i = 0;
    while (count < 4) {
        size_t start = i;
        int value = 0;
        while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9' && i - start < 3) value = value * 10 + (lower[i++] - '0');
        if (i == start || value > 255) return false;
        parts[count++] = value;
        if (count < 4) {
            if (i >= lower.size() || lower[i] != '.') return false;
            ++i;
        }
    }
    return i == lower.size() && parts[0] == 127;
}

// [SECTION] Transfers (shared set-up)

namespace {

// These deleters let every early return free the easy handle and the header list.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Lives on the caller's stack for the whole transfer. The progress callback reads cancel and sets
// cancelled, so the caller can tell a requested cancel from another abort.
struct CancelWatch {
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
};

int onTransferInfo(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* watch = static_cast<CancelWatch*>(context);
    // A non-zero return from the transfer-info callback makes libcurl abort the transfer.
    if (watch->cancel && watch->cancel->load()) {
        watch->cancelled = true;
        return 1;
    }
    return 0;
}

// Checks the address against the transport rules and applies the options
// every transfer shares. Returns an empty text on success, else why not.
std::string prepare(CURL* curl, const std::string& address, uint32_t timeoutMs, CancelWatch& watch,
                    const char* invalidAddress) {
    ParsedUrl url;
    // Returns the caller's own message, so POST and download report different texts for a bad
    // address.
    if (!parseUrl(address, url) || !isPlainHost(url.host)) return invalidAddress;
    const bool loopback = isLoopbackHost(url.host);
    // Plain http is allowed only for loopback hosts.
    if (!url.secure && !loopback) return "Solo se admiten servidores con https";

    // Rebuilt from the checked parts, so that the place the library connects
    // to is the one checked above.
    const std::string rebuilt =
        fmt::format("{}://{}:{}{}", url.secure ? "https" : "http", url.host, url.port, url.path);
    curl_easy_setopt(curl, CURLOPT_URL, rebuilt.c_str());
    // Only http and https are spoken. Redirects are followed, at most five deep, and only to
    // https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Verifies both the peer certificate and that it names the host.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its time-outs, which the library needs when transfers
    // run on worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The transfer is aborted when it moves less than one byte per second for the time-out rounded
    // up to whole seconds, and at least one. For example, 2500 ms gives 3 s and 0 ms gives 1 s.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>((timeoutMs + 999) / 1000)));
    // Loopback servers bypass any configured proxy.
    if (loopback) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Progress must be switched on, or libcurl never calls the transfer-info callback and
    // cancelling cannot work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    return {};
}

long responseCode(CURL* curl) {
    long code = 0;
    // Stays 0 when no response line was received.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

bool isSuccess(long code) { return code >= 200 && code <= 299; }

} // namespace

// [SECTION] POST

namespace {

struct ReplySink {
    std::string body;
    bool tooLarge = false;
};

// Returning fewer bytes than offered makes libcurl stop with a write error. For example, 1,048,000
// bytes held plus a 1,000-byte chunk exceeds the cap, so tooLarge records the reason.
size_t onReplyBytes(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<ReplySink*>(context);
    const size_t n = size * count;
    if (sink->body.size() + n > kMaxReplyBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

} // namespace

HttpResponse postJson(const std::string& address, const std::string& body, uint32_t timeoutMs,
                      const std::atomic<bool>* cancel) {
    HttpResponse response;
    initHttp();
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        response.error = "No se pudo abrir la conexión";
        return response;
    }
    CancelWatch watch{cancel};
    response.error = prepare(curl.get(), address, timeoutMs, watch, "La dirección del servidor no es válida");
    if (!response.error.empty()) return response;

    // The empty "Expect:" header stops libcurl from sending its own Expect header. A null list
    // from either append is reported as a failure.
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    if (list) list = curl_slist_append(list, "Expect:");
    HeaderList headers(list);
    if (!headers) {
        response.error = "No se pudo preparar la petición";
        return response;
    }
    ReplySink sink;
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy POSTFIELDS, so body must stay alive until curl_easy_perform returns.
    // The explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, onReplyBytes);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(curl.get());
    // A completed exchange returns whatever status arrived, 4xx and 5xx included, with the full
    // body.
    if (rc == CURLE_OK) {
        response.status = static_cast<int>(responseCode(curl.get()));
        response.body = std::move(sink.body);
        return response;
    }
    // A reply that did not arrive whole is no reply: half a JSON object could
    // still yield a version or an address.
    if (watch.cancelled)
        response.error = "Petición cancelada";
    else if (sink.tooLarge)
        response.error = "La respuesta del servidor es demasiado grande";
    else if (responseCode(curl.get()) != 0)
        response.error = "La respuesta del servidor se ha cortado";
    else
        response.error = "No hay conexión con el servidor";
    return response;
}

// [SECTION] GET into a file

namespace {

// Fields are filled in by onDownloadBytes during the transfer and read by downloadToFile once it
// ends. The file stays closed until the first 2xx byte arrives.
struct DownloadSink {
    CURL* curl = nullptr;
    std::filesystem::path file;
    const ProgressFn* progress = nullptr;
    FILE* out = nullptr;
    uint64_t received = 0;
    uint64_t total = 0;
    bool badStatus = false;
    bool openFailed = false;
    bool writeFailed = false;
    bool cancelled = false;
};

size_t onDownloadBytes(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<DownloadSink*>(context);
    const size_t n = size * count;
    // The first chunk decides what happens. A 3xx body is dropped while libcurl follows the
    // redirect, and any other non-2xx status aborts before a file is created. For 2xx, an unknown
    // length (-1) is stored as total 0, parent folders are made, and the file is opened,
    // truncating any old one.
    if (!sink->out) {
        const long code = responseCode(sink->curl);
        if (code >= 300 && code <= 399) return n; // body of a redirect being followed
        if (!isSuccess(code)) {
            sink->badStatus = true;
            return 0;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        sink->total = length > 0 ? static_cast<uint64_t>(length) : 0;
        std::error_code ec;
        if (sink->file.has_parent_path()) std::filesystem::create_directories(sink->file.parent_path(), ec);
        sink->out = std::fopen(sink->file.c_str(), "wb");
        if (!sink->out) {
            sink->openFailed = true;
            return 0;
        }
    }
    // A short fwrite aborts the transfer as a write failure.
    if (n > 0 && std::fwrite(data, 1, n, sink->out) != n) {
        sink->writeFailed = true;
        return 0;
    }
    sink->received += n;
    // An empty std::function is skipped. A callback that returns false cancels through the sink,
    // separately from the atomic flag.
    if (*sink->progress && !(*sink->progress)(sink->received, sink->total)) {
        sink->cancelled = true;
        return 0;
    }
    return n;
}

} // namespace

bool downloadToFile(const std::string& address, const std::filesystem::path& file, const ProgressFn& progress,
                    std::string& error, uint32_t timeoutMs, const std::atomic<bool>* cancel) {
    initHttp();
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        error = "No se pudo abrir la conexión";
        return false;
    }
    CancelWatch watch{cancel};
    error = prepare(curl.get(), address, timeoutMs, watch, "La dirección de la descarga no es válida");
    if (!error.empty()) return false;

    DownloadSink sink;
    sink.curl = curl.get();
    sink.file = file;
    sink.progress = &progress;
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, onDownloadBytes);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(curl.get());
    // Remembers whether this call created the file, so fail deletes it only then. The file is
    // closed before any decision because buffered data is flushed on close, and a failed close
    // counts as a disk error.
    const bool opened = sink.out != nullptr;
    bool closeFailed = false;
    if (sink.out) closeFailed = std::fclose(sink.out) != 0;
    sink.out = nullptr;
    const long code = responseCode(curl.get());

    auto fail = [&](std::string message) {
        std::error_code ec;
        if (opened) std::filesystem::remove(file, ec);
        error = std::move(message);
        return false;
    };
    if (sink.cancelled || watch.cancelled) return fail("Descarga cancelada");
    if (sink.writeFailed || closeFailed) return fail("Se ha quedado sin espacio en el disco");
    if (sink.openFailed) return fail("No se puede escribir en " + pathText(file));
    // An error status is reported when the callback saw one, or when a non-2xx code comes with a
    // completed transfer (a body that never reached the callback) or with a transfer that failed
    // before the file opened.
    if (sink.badStatus || (code != 0 && !isSuccess(code) && (rc == CURLE_OK || !opened)))
        return fail(fmt::format("El servidor ha contestado con un error ({})", code));
    // Nothing was received. With no code and a failed transfer the server was never reached. A
    // completed empty transfer still deletes any file of that name, and the message depends on
    // whether a length was announced.
    if (sink.received == 0) {
        if (rc != CURLE_OK && code == 0) return fail("No hay conexión con el servidor");
        std::error_code ec;
        if (rc == CURLE_OK) std::filesystem::remove(file, ec); // an earlier file by that name is stale now
        return fail(sink.total != 0 ? "La descarga se ha cortado antes de terminar" : "El servidor no ha enviado nada");
    }
    // Without an announced length a break in the middle looks like the end of
    // the data; the package's own size and checksum catch it later.
    if (sink.total != 0 && sink.received != sink.total)
        return fail("La descarga se ha cortado antes de terminar");
    return true;
}

// [SECTION] JSON and version helpers

std::string jsonStringField(const std::string& json, const std::string& key) {
    // Matches the first "key" in quotes anywhere in the text. Then, after the colon and any
    // whitespace, a string must start.
    const std::string quoted = "\"" + key + "\"";
    const size_t at = json.find(quoted);
    if (at == std::string::npos) return {};
    size_t i = json.find(':', at + quoted.size());
    if (i == std::string::npos) return {};
    ++i;
    while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' || json[i] == '\v' ||
                               json[i] == '\f' || json[i] == '\r'))
        ++i;
    if (i >= json.size() || json[i] != '"') return {};
    std::string value;
    // Worked example: for {"url": "a\"b"} the key url gives a"b. An unterminated string returns
    // what was read, and a trailing lone backslash is kept as it is.
    for (++i; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') break;
        if (c == '\\') {
            if (i + 1 >= json.size()) {
                value += c;
                break;
            }
            value += json[++i];
            continue;
        }
        value += c;
    }
    return value;
}

std::string jsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // For example, a"b\c becomes a\"b\\c.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::vector<int> parseVersionNumbers(const std::string& text) {
    std::vector<int> numbers;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        int value = 0;
        // Digits stop adding once the value reaches 1000000, so int cannot overflow. For example,
        // "12345678" gives 1234567, and "v1.20-rc3" gives {1, 20, 3}.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (value < 1000000) value = value * 10 + (text[i] - '0');
        numbers.push_back(value);
    }
    return numbers;
}

int compareVersions(const std::string& a, const std::string& b) {
    const std::vector<int> x = parseVersionNumbers(a);
    const std::vector<int> y = parseVersionNumbers(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int p = i < x.size() ? x[i] : 0;
        const int q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

} // namespace zlvr::net
