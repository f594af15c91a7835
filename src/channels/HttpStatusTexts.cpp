/*
 * Turns the numeric status code of an HTTP answer into a fixed English sentence that can be shown
 * in an error message. The texts sit in one constant table private to this unit, and the single
 * public function searches it from the top and hands back a new string. Nothing is changed after
 * start-up, so calls need no order and share no mutable state.
 */
#include "HttpStatusTexts.h"

namespace {

// One row of the table: a status code and its complete text, constant name included. It is a plain
// aggregate, so the braces in the table fill the two fields in the order they are declared here;
// swapping the fields would break each row.
struct TStatusText
{
    // The key compared for equality. There is no grouping by hundreds, so 299 does not fall back
    // to the row of 200.
    int Code;
    // Points to a string literal, which lives as long as the program, so rows own nothing and need
    // no cleanup.
    const char *Text;
};

// Rows stand in ascending order for the reader only; the search does not depend on it. If a code
// were entered twice, the first row would win. Long texts are split into adjacent literals which
// the compiler joins with nothing between them, so a piece that ends at a word boundary must keep
// its trailing blank, as in "has not been " followed by "completed." in row 202.
const TStatusText kStatusTexts[] = {
    {100, "HTTP_STATUS_CONTINUE:  The request can be continued."},
    {101, "HTTP_STATUS_SWITCH_PROTOCOLS: The server has switched protocols in an upgrade header."},
    {200, "HTTP_STATUS_OK: The request completed successfully."},
    {201, "HTTP_STATUS_CREATED: The request has been fulfilled and resulted in the creation of a new resource."},
    {202, "HTTP_STATUS_ACCEPTED: The request has been accepted for processing, but the processing has not been "
          "completed."},
    {203, "HTTP_STATUS_PARTIAL: The returned meta information in the entity-header is not the definitive set available "
          "from the originating server."},
    {204, "HTTP_STATUS_NO_CONTENT: The server has fulfilled the request, but there is no new information to send back."},
    {205, "HTTP_STATUS_RESET_CONTENT: The request has been completed, and the client program should reset the document "
          "view that caused the request to be sent to allow the user to easily initiate another input action."},
    {206, "HTTP_STATUS_PARTIAL_CONTENT: The server has fulfilled the partial GET request for the resource."},
    {207, "HTTP_STATUS_WEBDAV_MULTI_STATUS: During a World Wide Web Distributed Authoring and Versioning (WebDAV) "
          "operation, this indicates multiple status codes for a single response. The response body contains Extensible "
          "Markup Language (XML) that describes the status codes. For more information, see HTTP Extensions for "
          "Distributed Authoring."},
    {300, "HTTP_STATUS_AMBIGUOUS: The requested resource is available at one or more locations."},
    {301, "HTTP_STATUS_MOVED: The requested resource has been assigned to a new permanent Uniform Resource Identifier "
          "(URI), and any future references to this resource should be done using one of the returned URIs."},
    {302, "HTTP_STATUS_REDIRECT: The requested resource resides temporarily under a different URI."},
    {303, "HTTP_STATUS_REDIRECT_METHOD: The response to the request can be found under a different URI and should be "
          "retrieved using a GET HTTP verb on that resource."},
    {304, "HTTP_STATUS_NOT_MODIFIED: The requested resource has not been modified."},
    {305, "HTTP_STATUS_USE_PROXY: The requested resource must be accessed through the proxy given by the location "
          "field."},
    {307, "HTTP_STATUS_REDIRECT_KEEP_VERB: The redirected request keeps the same HTTP verb. HTTP/1.1 behavior."},
    {400, "HTTP_STATUS_BAD_REQUEST: The request could not be processed by the server due to invalid syntax."},
    {401, "HTTP_STATUS_DENIED: The requested resource requires user authentication."},
    {402, "HTTP_STATUS_PAYMENT_REQ: Not implemented in the HTTP protocol."},
    {403, "HTTP_STATUS_FORBIDDEN: The server understood the request, but cannot fulfill it."},
    {404, "HTTP_STATUS_NOT_FOUND: The server has not found anything that matches the requested URI."},
    {405, "HTTP_STATUS_BAD_METHOD: The HTTP verb used is not allowed."},
    {406, "HTTP_STATUS_NONE_ACCEPTABLE: No responses acceptable to the client were found."},
    {407, "HTTP_STATUS_PROXY_AUTH_REQ: Proxy authentication required."},
    {408, "HTTP_STATUS_REQUEST_TIMEOUT: The server timed out waiting for the request."},
    {409, "HTTP_STATUS_CONFLICT: The request could not be completed due to a conflict with the current state of the "
          "resource. The user should resubmit with more information."},
    {410, "HTTP_STATUS_GONE: The requested resource is no longer available at the server, and no forwarding address is "
          "known."},
    {411, "HTTP_STATUS_LENGTH_REQUIRED: The server cannot accept the request without a defined content length."},
    {412, "HTTP_STATUS_PRECOND_FAILED: The precondition given in one or more of the request header fields evaluated to "
          "false when it was tested on the server."},
    {413, "HTTP_STATUS_REQUEST_TOO_LARGE: The server cannot process the request because the request entity is larger "
          "than the server is able to process."},
    {414, "HTTP_STATUS_URI_TOO_LONG: The server cannot service the request because the request URI is longer than the "
          "server can interpret."},
    {415, "HTTP_STATUS_UNSUPPORTED_MEDIA: The server cannot service the request because the entity of the request is in "
          "a format not supported by the requested resource for the requested method."},
    {449, "HTTP_STATUS_RETRY_WITH: The request should be retried after doing the appropriate action."},
    {500, "HTTP_STATUS_SERVER_ERROR: The server encountered an unexpected condition that prevented it from fulfilling "
          "the request."},
    {501, "HTTP_STATUS_NOT_SUPPORTED: The server does not support the functionality required to fulfill the request."},
    {502, "HTTP_STATUS_BAD_GATEWAY: The server, while acting as a gateway or proxy, received an invalid response from "
          "the upstream server it accessed in attempting to fulfill the request."},
    {503, "HTTP_STATUS_SERVICE_UNAVAIL: The service is temporarily overloaded."},
    {504, "HTTP_STATUS_GATEWAY_TIMEOUT: The request was timed out waiting for a gateway."},
    {505, "HTTP_STATUS_VERSION_NOT_SUP: The server does not support the HTTP protocol version that was used in the "
          "request message."},
};

} // namespace

// For 404 the loop passes the rows from 100 to 403, stops at the row of 404 and returns its text
// starting with "HTTP_STATUS_NOT_FOUND". For 306, which has no row, the loop runs out.
QString HttpStatusText(int Code)
{
    // A linear scan is enough for a table this short. fromLatin1 loses nothing because the texts
    // are plain ASCII; a text with characters beyond Latin-1 would need another conversion.
    for (const TStatusText &t : kStatusTexts)
        if (t.Code == Code)
            return QString::fromLatin1(t.Text);
    // The null string also answers true to isEmpty, so a caller can test for it and show the bare
    // number instead.
    return QString();
}
