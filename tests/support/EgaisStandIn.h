#pragma once
// A local stand-in of the EGAIS transport module: a plain-HTTP server on 127.0.0.1 and a free
// port, started and stopped by its owner. It keeps the documents the tests put in it and lists
// them at "/opt/out" (each "url" with its replyId attribute when given, then the closing "ver"),
// serves each document at its address, forgets one on DELETE, and answers POST "/opt/in/…" and
// "/xml" with "url" and "sign" (or with scripted answers). Every request is recorded.
#include "MdlpStandIn.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class EgaisStandIn
{
public:
    EgaisStandIn();
    ~EgaisStandIn();

    QString BaseUrl() const; // "http://127.0.0.1:<port>"
    // The whole address of a path of the module.
    QString Address(const QString &path) const { return BaseUrl() + path; }

    // A document at a path ("/opt/out/WayBill_v4/1"), listed in the order put.
    void PutDocument(const QString &path, const QByteArray &xml, const QString &replyId = QString());
    // An element written into the list as it is, after the documents put so far.
    void PutListElement(const QByteArray &rawElement);
    // Lists an address without serving a document behind it (the module lost it).
    void PutAddressOnly(const QString &address, const QString &replyId = QString());
    bool HasDocument(const QString &path) const;
    // The list's closing version element is left out (the last child is then a document).
    bool OmitVersion = false;
    // A list answer used instead of the built one (empty: built).
    QByteArray ListOverride;

    // Answers for a path in order, each used once (POST answers, documents, the list).
    void Script(const QString &path, const StandInAnswer &answer);
    // The transport ID the next accepted POST answers with (then "t1", "t2" …).
    QString NextTransportId();

    std::vector<StandInRequest> Requests() const;
    std::vector<StandInRequest> Requests(const QString &method, const QString &path) const;
    void ClearRequests();
    // The parts of the multipart forms posted, in order (the server parses the form).
    struct FormPart
    {
        QString Path, RequestContentType, Field, FileName, ContentType;
        QByteArray Data;
    };
    std::vector<FormPart> Posted() const;

private:
    struct Item
    {
        QString Path;          // served path (empty: an address only or a raw element)
        QString Address;       // listed address
        QString ReplyId;
        QByteArray Raw;        // a raw list element
        QByteArray Xml;
    };
    void handle(const httplib::Request &req, httplib::Response &res);
    QByteArray list() const;

    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FLock;
    std::vector<Item> FItems;
    std::vector<StandInRequest> FRequests;
    std::vector<FormPart> FPosted;
    std::map<QString, std::deque<StandInAnswer>> FScript;
    int FCounter = 0;
};
