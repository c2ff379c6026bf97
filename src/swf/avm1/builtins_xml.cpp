// XMLNode and XML: a small tree with the player's parser (status codes, ignoreWhite) and printer.

#include "swf/avm1/internal.h"

namespace swf::avm1 {

namespace {

// Builds, parses, prints and loads the trees that scripts see as XMLNode and XML objects. Tree
// links change through insertChild and detach, which keep parent, children and the childNodes
// array in agreement. parseDocument empties a document, runs parseInto over the text and leaves
// the status and declarations as properties on the document; nodeToString goes the other way.
// Loading has two steps: load or sendAndLoad queues a PendingLoad in the Vm's internals, then
// deliverXmlLoad calls onData on the target, which parses and calls onLoad. The XMLNode prototype
// is installed first because the XML prototype inherits from it.
class XmlNode final : public Object {
public:
    XmlNode(Object* proto, int type) : Object(proto, ObjectClass::XmlNode), nodeType(type) {}
    int nodeType; // 1 element (or document), 3 text
    // A null name on a type 1 node marks a document: nodeToString then prints the children without
    // a tag around them.
    Value name;   // string or null
    Value value;  // string or null
    // Null for a root or a detached node. When set, this node appears in the parent's children,
    // and insertChild and detach maintain both sides together.
    XmlNode* parent = nullptr;
    std::vector<XmlNode*> children;
    // A script object that holds the attributes as properties. makeNode fills it in, and printing
    // and cloning use it without a null check.
    Object* attributes = nullptr;
    Object* childArray = nullptr; // the childNodes array handed to scripts, kept in step
    // Reports what the node refers to, so the collector keeps it. A new field that holds a Value
    // or an object must be marked here too. As the parent is marked as well, a script holding one
    // node keeps its whole tree alive.
    void trace(Tracer& t) override
    {
        Object::trace(t);
        t.mark(name);
        t.mark(value);
        t.mark(parent);
        for (XmlNode* c : children)
            t.mark(c);
        t.mark(attributes);
        t.mark(childArray);
    }
};

// Returns null for anything that is not a node. The cast relies on ObjectClass::XmlNode being set
// only by the XmlNode constructor.
XmlNode* nodeOf(const Value& v)
{
    Object* o = v.object();
    return o && o->objectClass() == ObjectClass::XmlNode ? static_cast<XmlNode*>(o) : nullptr;
}

// Nodes should be created here and not directly on the heap, because this is where name and value
// become null and the attributes object is added.
XmlNode* makeNode(Vm& vm, Object* proto, int type)
{
    auto* n = vm.heap().make<XmlNode>(proto, type);
    n->name = Value::null();
    n->value = Value::null();
    n->attributes = vm.newObject();
    return n;
}

// The childNodes array a script holds stays the same object: a change of the children
// rewrites its elements (dropping whatever the script put there itself).
void syncChildArray(XmlNode* p)
{
    if (auto* a = asArray(Value(p->childArray))) {
        a->items.clear();
        for (XmlNode* ch : p->children)
            a->items.push_back(Value(static_cast<Object*>(ch)));
    }
}

// Takes a node out of its parent and does nothing for a root. The node keeps its own children, so
// a whole branch moves with it.
void detach(XmlNode* n)
{
    if (XmlNode* p = n->parent) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), n), c.end());
        n->parent = nullptr;
        syncChildArray(p);
    }
}

// Moves child under parent at the given index, taking it out of its old place first. A refused
// move is silent.
void insertChild(XmlNode* parent, XmlNode* child, size_t at)
{
    // A node may not become its own ancestor.
    for (XmlNode* p = parent; p; p = p->parent)
        if (p == child)
            return;
    // The ancestor check above has to come first, so that a refused move leaves the child where it
    // was.
    detach(child);
    // Clamped after detaching, because the child may have come out of this same list. Appending
    // the last of three children again arrives with index 3, but only two are left, so it goes in
    // at 2.
    at = std::min(at, parent->children.size());
    parent->children.insert(parent->children.begin() + long(at), child);
    child->parent = parent;
    syncChildArray(parent);
}

// Used for both text and attribute values, which is why quotes are replaced too. Each source
// character is looked at once, so the ampersands written here are not escaped again.
QString escapeText(const QString& s)
{
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Works in a single pass over the text, so replaced text is not decoded a second time: "&amp;lt;"
// becomes "&lt;" and stays that way.
QString unescapeEntities(const QString& s)
{
    if (!s.contains('&'))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            int semi = s.indexOf(';', i);
            // The semicolon must come within 11 characters of the ampersand, so an entity name has
            // at most 10. This keeps a stray ampersand from pairing with a distant semicolon.
            if (semi > i && semi - i < 12) {
                QString ent = s.mid(i + 1, semi - i - 1);
                QString rep;
                if (ent == QLatin1String("lt"))
                    rep = QStringLiteral("<");
                else if (ent == QLatin1String("gt"))
                    rep = QStringLiteral(">");
                else if (ent == QLatin1String("amp"))
                    rep = QStringLiteral("&");
                else if (ent == QLatin1String("quot"))
                    rep = QStringLiteral("\"");
                else if (ent == QLatin1String("apos"))
                    rep = QStringLiteral("'");
                else if (ent == QLatin1String("nbsp"))
                    rep = QString(QChar(0xA0));
                else if (ent.startsWith('#')) {
                    bool ok = false;
                    // Hexadecimal needs a small x: "#x41" and "#65" both give A, while "#X41"
                    // fails as a decimal number and stays in the text as written.
                    uint code =
                        ent.startsWith(QLatin1String("#x")) ? ent.mid(2).toUInt(&ok, 16) : ent.mid(1).toUInt(&ok);
                    if (ok && code > 0 && code <= 0x10FFFF) {
                        char32_t c = char32_t(code);
                        // Goes through UCS-4 so that a code above 0xFFFF becomes a surrogate pair.
                        rep = QString::fromUcs4(&c, 1);
                    }
                }
                // A null rep means the entity was not recognised. The ampersand is then copied as
                // it is and scanning goes on with the next character.
                if (!rep.isNull()) {
                    out += rep;
                    // Moves to the semicolon, and the loop's own increment steps past it.
                    i = semi;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// Prints a node and what is below it by recursion. An element a with attribute b of 1 and text x
// gives <a b="1">x</a>, and without children it gives <a b="1" />.
QString nodeToString(Vm& vm, XmlNode* n, int depth = 0)
{
    // Stops very deep trees from using up the native stack. Nodes below level 256 print as
    // nothing, while the tags above them are still closed.
    if (depth > 256)
        return QString();
    if (n->nodeType == 3)
        return n->value.isString() ? escapeText(n->value.str->text) : QString();
    QString out;
    const bool named = n->name.isString();
    if (named) {
        out += '<' + n->name.str->text;
        std::vector<QString> keys = vm.enumerate(n->attributes);
        // The attributes are written in the reverse of the order in which enumerate lists them.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            out += ' ' + *it + QLatin1String("=\"") + escapeText(vm.toString(vm.get(n->attributes, *it))) + '"';
        if (n->children.empty())
            return out + QLatin1String(" />");
        out += '>';
    }
    for (XmlNode* c : n->children)
        out += nodeToString(vm, c, depth + 1);
    if (named)
        out += QLatin1String("</") + n->name.str->text + '>';
    return out;
}

// The prototype new nodes get: whatever XMLNode.prototype holds now (a movie may replace it).
Object* currentNodeProto(Vm& vm)
{
    // Looked up on each call, so a replaced class takes effect at once. If the constructor or its
    // prototype is not an object, the built-in prototype is used.
    if (Object* ctor = vm.get(vm.global(), QStringLiteral("XMLNode")).object())
        if (Object* p = vm.get(ctor, QStringLiteral("prototype")).object())
            return p;
    return vm.xmlNodeProto;
}

// Parses `text` into `doc`'s children; returns the player's status code.
int parseInto(Vm& vm, XmlNode* doc, const QString& text, bool ignoreWhite, QString* xmlDecl, QString* docType)
{
    Object* proto = currentNodeProto(vm);
    XmlNode* cur = doc;
    int i = 0;
    const int n = text.size();
    int status = 0;
    auto addText = [&](const QString& raw, bool cdata) {
        QString t = cdata ? raw : unescapeEntities(raw);
        // Tested after decoding, so with ignoreWhite a text of only "&#32;" is dropped as well.
        // The test applies to CDATA too, although its content is not decoded.
        if (ignoreWhite && t.trimmed().isEmpty())
            return;
        XmlNode* tn = makeNode(vm, proto, 3);
        tn->value = Value(vm.str(t));
        insertChild(cur, tn, cur->children.size());
    };
    while (i < n) {
        int lt = text.indexOf('<', i);
        if (lt < 0) {
            addText(text.mid(i), false);
            break;
        }
        if (lt > i)
            addText(text.mid(i, lt - i), false);
        i = lt;
        // Comments and CDATA must be tested before the plain "<!" branch below, which would
        // otherwise take them and end at the first '>'.
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            // The search starts behind the four opening characters, so the dashes of the opening
            // cannot also count as part of the end mark.
            int end = text.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0)
                return -5;
            i = end + 3;
        } else if (text.mid(i, 9) == QLatin1String("<![CDATA[")) {
            int end = text.indexOf(QLatin1String("]]>"), i + 9);
            if (end < 0)
                return -2;
            addText(text.mid(i + 9, end - i - 9), true);
            i = end + 3;
        } else if (text.mid(i, 2) == QLatin1String("<?")) {
            int end = text.indexOf(QLatin1String("?>"), i + 2);
            if (end < 0)
                return -3;
            // Several declarations are joined one after the other, whereas for the document type
            // below the last one wins.
            if (xmlDecl)
                *xmlDecl += text.mid(i, end + 2 - i);
            i = end + 2;
        } else if (text.mid(i, 2) == QLatin1String("<!")) {
            int end = text.indexOf('>', i + 2);
            if (end < 0)
                return -4;
            if (docType)
                *docType = text.mid(i, end + 1 - i);
            i = end + 1;
        } else if (text.mid(i, 2) == QLatin1String("</")) {
            int end = text.indexOf('>', i + 2);
            if (end < 0)
                return -6;
            QString name = text.mid(i + 2, end - i - 2).trimmed();
            // The comparison is with doc, not with a null parent, since doc may itself sit inside
            // another tree and the parser must not climb out of it.
            if (cur == doc || !cur->name.isString())
                return -10;
            // Names are compared exactly, including case. Only white space around the closing name
            // is ignored, so "</a >" closes a.
            if (cur->name.str->text != name)
                return -9;
            cur = cur->parent;
            i = end + 1;
        } else {
            // Start tag: name, attributes, optional self-close.
            int j = i + 1;
            // A name runs up to white space, '>', '/' or '='. The same rule is used for element
            // and attribute names.
            auto isNameChar = [&](QChar c) { return !c.isSpace() && c != '>' && c != '/' && c != '='; };
            while (j < n && isNameChar(text[j]))
                ++j;
            QString name = text.mid(i + 1, j - i - 1);
            if (name.isEmpty())
                return -6;
            // The element joins the tree only once its tag has been read to the end, so an error
            // among the attributes leaves nothing of it behind.
            XmlNode* el = makeNode(vm, proto, 1);
            el->name = Value(vm.str(name));
            bool selfClose = false;
            for (;;) {
                while (j < n && text[j].isSpace())
                    ++j;
                if (j >= n)
                    return -6;
                if (text[j] == '>') {
                    ++j;
                    break;
                }
                // A slash is accepted only directly before '>'.
                if (text[j] == '/') {
                    if (j + 1 < n && text[j + 1] == '>') {
                        selfClose = true;
                        j += 2;
                        break;
                    }
                    return -6;
                }
                int k = j;
                while (k < n && isNameChar(text[k]))
                    ++k;
                QString attr = text.mid(j, k - j);
                while (k < n && text[k].isSpace())
                    ++k;
                if (k >= n || text[k] != '=' || attr.isEmpty())
                    return -6;
                ++k;
                while (k < n && text[k].isSpace())
                    ++k;
                if (k >= n || (text[k] != '"' && text[k] != '\''))
                    return -6;
                // The value ends at the same kind of quote that opened it, so the other kind may
                // appear inside.
                QChar q = text[k];
                int close = text.indexOf(q, k + 1);
                if (close < 0)
                    return -8;
                // The first of two attributes with the same name wins: b="1" followed by b="2"
                // keeps 1. The repeated one is still read over, so its syntax has to be correct.
                if (!el->attributes->findOwn(attr, true))
                    el->attributes->define(attr, Value(vm.str(unescapeEntities(text.mid(k + 1, close - k - 1)))));
                j = close + 1;
            }
            insertChild(cur, el, cur->children.size());
            // A self-closed element never becomes cur, because no end tag will follow to leave it
            // again.
            if (!selfClose)
                cur = el;
            i = j;
        }
    }
    // The input ended with elements still open. It shares code -9 with a wrong end tag, and the
    // tree read so far is kept.
    if (cur != doc)
        status = -9;
    return status;
}

// --- XMLNode methods and properties -------------------------------------------------------------

Value xmlNodeCtor(Vm& vm, CallArgs& c)
{
    int type = vm.toInt32(c.arg(0));
    XmlNode* n = makeNode(vm, vm.xmlNodeProto, type == 3 ? 3 : 1);
    if (type == 3)
        n->value = Value(vm.toStr(c.arg(1)));
    else if (c.count() > 1)
        n->name = Value(vm.toStr(c.arg(1)));
    return Value(static_cast<Object*>(n));
}

// Declares n as the receiver's node and returns undefined from the enclosing function if it is not
// one. It expects the arguments to be called c, and code after it may use n freely.
#define NODE_OR_UNDEFINED                                                                                              \
    XmlNode* n = nodeOf(c.thisValue);                                                                                  \
    if (!n)                                                                                                            \
        return Value();

Value getNodeType(Vm&, CallArgs& c) { NODE_OR_UNDEFINED return Value(double(n->nodeType)); }
Value getNodeName(Vm&, CallArgs& c) { NODE_OR_UNDEFINED return n->name; }
Value setNodeName(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    // Writing undefined leaves the name as it was.
    if (c.arg(0).isUndefined())
        return Value();
    // Null removes the name, after which nodeToString prints only the children of an element.
    n->name = c.arg(0).isNull() ? Value::null() : Value(vm.toStr(c.arg(0)));
    return Value();
}
Value getNodeValue(Vm&, CallArgs& c) { NODE_OR_UNDEFINED return n->value; }
// Unlike setNodeName, undefined counts as null here and clears the value.
Value setNodeValue(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    n->value = c.arg(0).isNullish() ? Value::null() : Value(vm.toStr(c.arg(0)));
    return Value();
}
// Hands out the node's own object and not a copy, so what a script writes to it shows up in the
// next printout.
Value getAttributes(Vm&, CallArgs& c) { NODE_OR_UNDEFINED return Value(n->attributes); }
Value getParentNode(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    return n->parent ? Value(static_cast<Object*>(n->parent)) : Value::null();
}
Value getFirstChild(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    return n->children.empty() ? Value::null() : Value(static_cast<Object*>(n->children.front()));
}
Value getLastChild(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    return n->children.empty() ? Value::null() : Value(static_cast<Object*>(n->children.back()));
}
// Finds the node in its parent's list and looks delta places further. The index is signed, so one
// step before the first child gives -1 and is answered with null. Each call searches the list from
// the start.
Value sibling(CallArgs& c, int delta)
{
    NODE_OR_UNDEFINED
    if (!n->parent)
        return Value::null();
    auto& s = n->parent->children;
    auto it = std::find(s.begin(), s.end(), n);
    if (it == s.end())
        return Value::null();
    long idx = long(it - s.begin()) + delta;
    if (idx < 0 || idx >= long(s.size()))
        return Value::null();
    return Value(static_cast<Object*>(s[size_t(idx)]));
}
Value getNextSibling(Vm&, CallArgs& c) { return sibling(c, 1); }
Value getPreviousSibling(Vm&, CallArgs& c) { return sibling(c, -1); }
// The array is built on first use, so nodes whose children are never listed this way do without
// one. Later reads return the same object, which syncChildArray keeps up to date.
Value getChildNodes(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    if (!n->childArray) {
        std::vector<Value> items;
        for (XmlNode* ch : n->children)
            items.push_back(Value(static_cast<Object*>(ch)));
        n->childArray = vm.newArray(items);
    }
    return Value(n->childArray);
}
Value getPrefix(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    if (!n->name.isString())
        return Value::null();
    QString s = n->name.str->text;
    int colon = s.indexOf(':');
    // "a:b" gives "a", and a name without a colon gives an empty string, not null.
    return Value(vm.str(colon < 0 ? QString() : s.left(colon)));
}
Value getLocalName(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    if (!n->name.isString())
        return Value::null();
    QString s = n->name.str->text;
    // Without a colon indexOf gives -1, so the cut starts at 0 and returns the whole name.
    return Value(vm.str(s.mid(s.indexOf(':') + 1)));
}

Value nodeAppendChild(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    if (XmlNode* ch = nodeOf(c.arg(0)))
        insertChild(n, ch, n->children.size());
    return Value();
}

Value nodeInsertBefore(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    XmlNode* ch = nodeOf(c.arg(0));
    XmlNode* before = nodeOf(c.arg(1));
    if (!ch || !before)
        return Value();
    // The reference node must be a direct child of this one; otherwise nothing is moved.
    auto it = std::find(n->children.begin(), n->children.end(), before);
    if (it == n->children.end())
        return Value();
    size_t at = size_t(it - n->children.begin());
    // insertChild takes the child out before using the index, which shifts later siblings down by
    // one. With children a, b, c, moving a before c starts at 2 and is lowered to 1, which gives
    // b, a, c.
    if (ch->parent == n) {
        auto cur = std::find(n->children.begin(), n->children.end(), ch);
        if (size_t(cur - n->children.begin()) < at)
            --at;
    }
    insertChild(n, ch, at);
    return Value();
}

Value nodeRemoveNode(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    detach(n);
    return Value();
}

Value nodeHasChildNodes(Vm&, CallArgs& c)
{
    NODE_OR_UNDEFINED
    return Value(!n->children.empty());
}

// Copies name, value, prototype and attributes; other properties a script has set on the node are
// not carried over. The copy has no parent, and children below level 256 are left out.
XmlNode* cloneNode(Vm& vm, XmlNode* src, bool deep, int depth)
{
    XmlNode* n = makeNode(vm, src->proto(), src->nodeType);
    n->name = src->name;
    n->value = src->value;
    for (const Property& p : src->attributes->ownProperties())
        n->attributes->define(p.name, p.value, p.flags);
    if (deep && depth < 256)
        for (XmlNode* c : src->children)
            insertChild(n, cloneNode(vm, c, true, depth + 1), n->children.size());
    return n;
}

Value nodeCloneNode(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    return Value(static_cast<Object*>(cloneNode(vm, n, vm.toBoolean(c.arg(0)), 0)));
}

Value nodeToStringFn(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    return Value(vm.str(nodeToString(vm, n)));
}

// --- XML --------------------------------------------------------------------------------------

void parseDocument(Vm& vm, XmlNode* doc, const QString& text)
{
    // Loops over a copy of the list, because detach erases from the original while the loop runs.
    for (XmlNode* ch : std::vector<XmlNode*>(doc->children))
        detach(ch);
    QString decl, docType;
    // Read through the property lookup, so a document without its own setting gets the default
    // from the XML prototype.
    bool ignoreWhite = vm.toBoolean(vm.get(doc, QStringLiteral("ignoreWhite")));
    int status = parseInto(vm, doc, text, ignoreWhite, &decl, &docType);
    vm.set(doc, QStringLiteral("status"), Value(double(status)));
    // Undefined is written when there is no declaration, which also clears what an earlier parse
    // left behind.
    vm.set(doc, QStringLiteral("xmlDecl"), decl.isEmpty() ? Value() : Value(vm.str(decl)));
    vm.set(doc, QStringLiteral("docTypeDecl"), docType.isEmpty() ? Value() : Value(vm.str(docType)));
}

Value xmlCtor(Vm& vm, CallArgs& c)
{
    XmlNode* doc = makeNode(vm, vm.xmlProto, 1);
    // With no argument, or null or undefined, the document stays empty and no parse runs, so
    // status is not set either.
    if (c.count() > 0 && !c.arg(0).isNullish())
        parseDocument(vm, doc, vm.toString(c.arg(0)));
    return Value(static_cast<Object*>(doc));
}

Value xmlParse(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    parseDocument(vm, n, vm.toString(c.arg(0)));
    return Value();
}

// The new node is not attached to anything; the script places it with appendChild or insertBefore.
Value xmlCreateElement(Vm& vm, CallArgs& c)
{
    XmlNode* n = makeNode(vm, currentNodeProto(vm), 1);
    n->name = Value(vm.toStr(c.arg(0)));
    return Value(static_cast<Object*>(n));
}

Value xmlCreateTextNode(Vm& vm, CallArgs& c)
{
    XmlNode* n = makeNode(vm, currentNodeProto(vm), 3);
    n->value = Value(vm.toStr(c.arg(0)));
    return Value(static_cast<Object*>(n));
}

Value xmlToString(Vm& vm, CallArgs& c)
{
    NODE_OR_UNDEFINED
    QString out;
    // Read back as ordinary properties, so a value a script has assigned is printed, and one that
    // is not a string is skipped.
    Value decl = vm.get(n, QStringLiteral("xmlDecl"));
    if (decl.isString())
        out += decl.str->text;
    Value dt = vm.get(n, QStringLiteral("docTypeDecl"));
    if (dt.isString())
        out += dt.str->text;
    return Value(vm.str(out + nodeToString(vm, n)));
}

// Reads the file at once but only queues the result, so onData and onLoad do not run inside this
// call. The answer true means that the load was queued, not that the file was found.
Value xmlLoad(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o || c.count() == 0)
        return Value(false);
    vm.set(o, QStringLiteral("loaded"), Value(false));
    PendingLoad l{o, PendingLoad::Xml, vm.host().loadLocalFile(vm.toString(c.arg(0)))};
    vm.internals().loads.push_back(std::move(l));
    return Value(true);
}

// sendAndLoad(url, target): the answer of a local file is its content, parsed into `target`
// (nothing is sent anywhere).
Value xmlSendAndLoad(Vm& vm, CallArgs& c)
{
    Object* target = c.arg(1).object();
    if (!c.thisValue.object() || c.count() < 2 || !target)
        return Value(false);
    vm.set(target, QStringLiteral("loaded"), Value(false));
    auto& loads = vm.internals().loads;
    // Drops loads still waiting for the same target, of whatever kind, so an older answer cannot
    // arrive after this one.
    std::erase_if(loads, [target](const PendingLoad& l) { return l.target == target; });
    loads.push_back({target, PendingLoad::Xml, vm.host().loadLocalFile(vm.toString(c.arg(0)))});
    return Value(true);
}

// The default handler for arrived data. Undefined means the load failed. Otherwise the text is
// parsed, loaded becomes true and onLoad receives true, even if the text was malformed; that shows
// only in status.
Value xmlOnData(Vm& vm, CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o)
        return Value();
    Value src = c.arg(0);
    Value ok(false);
    if (!src.isUndefined()) {
        if (XmlNode* n = nodeOf(c.thisValue))
            parseDocument(vm, n, vm.toString(src));
        vm.set(o, QStringLiteral("loaded"), Value(true));
        ok = Value(true);
    } else {
        vm.set(o, QStringLiteral("loaded"), Value(false));
    }
    // Called last, so that the script finds the finished tree and the loaded flag in place.
    vm.callMethod(o, QStringLiteral("onLoad"), std::span<const Value>(&ok, 1));
    return Value();
}

Value xmlNoop(Vm&, CallArgs&) { return Value(); }

} // namespace

// Turns a finished load into a call of onData, with the bytes decoded as UTF-8, or undefined if
// there is no data. The handler is called by name, so a movie that replaces onData gets the
// unparsed text.
void deliverXmlLoad(Vm& vm, PendingLoad& load)
{
    Value data = load.data ? Value(vm.str(QString::fromUtf8(*load.data))) : Value();
    vm.callMethod(load.target, QStringLiteral("onData"), std::span<const Value>(&data, 1));
}

void installXmlBuiltins(Vm& vm, Object* global)
{
    vm.xmlNodeProto = vm.newObject();
    NativeFunction* nodeC = vm.newClass(xmlNodeCtor, vm.xmlNodeProto, true);
    Object* p = vm.xmlNodeProto;
    // A null set function makes an accessor without a setter. These are accessors and not stored
    // values because the answers depend on the current tree links.
    auto accessor = [&](const char* name, NativeFn get, NativeFn set) {
        p->defineAccessor(QLatin1String(name), vm.newNative(get), set ? vm.newNative(set) : nullptr, prop::DontEnum);
    };
    accessor("nodeType", getNodeType, nullptr);
    accessor("nodeName", getNodeName, setNodeName);
    accessor("nodeValue", getNodeValue, setNodeValue);
    accessor("attributes", getAttributes, nullptr);
    accessor("parentNode", getParentNode, nullptr);
    accessor("firstChild", getFirstChild, nullptr);
    accessor("lastChild", getLastChild, nullptr);
    accessor("nextSibling", getNextSibling, nullptr);
    accessor("previousSibling", getPreviousSibling, nullptr);
    accessor("childNodes", getChildNodes, nullptr);
    accessor("prefix", getPrefix, nullptr);
    accessor("localName", getLocalName, nullptr);
    vm.method(p, QStringLiteral("appendChild"), nodeAppendChild);
    vm.method(p, QStringLiteral("insertBefore"), nodeInsertBefore);
    vm.method(p, QStringLiteral("removeNode"), nodeRemoveNode);
    vm.method(p, QStringLiteral("hasChildNodes"), nodeHasChildNodes);
    vm.method(p, QStringLiteral("cloneNode"), nodeCloneNode);
    vm.method(p, QStringLiteral("toString"), nodeToStringFn);
    global->define(QStringLiteral("XMLNode"), Value(static_cast<Object*>(nodeC)), prop::DontEnum);

    // Inheriting from the XMLNode prototype gives documents the node accessors and tree methods;
    // the toString added below hides the inherited one, to print the declarations too.
    vm.xmlProto = vm.heap().make<Object>(vm.xmlNodeProto);
    NativeFunction* xmlC = vm.newClass(xmlCtor, vm.xmlProto, true);
    Object* x = vm.xmlProto;
    vm.method(x, QStringLiteral("parseXML"), xmlParse);
    vm.method(x, QStringLiteral("createElement"), xmlCreateElement);
    vm.method(x, QStringLiteral("createTextNode"), xmlCreateTextNode);
    vm.method(x, QStringLiteral("toString"), xmlToString);
    vm.method(x, QStringLiteral("load"), xmlLoad);
    vm.method(x, QStringLiteral("onData"), xmlOnData);
    vm.method(x, QStringLiteral("onLoad"), xmlNoop);
    vm.method(x, QStringLiteral("send"), xmlNoop);
    vm.method(x, QStringLiteral("sendAndLoad"), xmlSendAndLoad);
    vm.method(x, QStringLiteral("addRequestHeader"), xmlNoop);
    x->define(QStringLiteral("ignoreWhite"), Value(false), prop::DontEnum);
    x->define(QStringLiteral("contentType"), Value(vm.str(QStringLiteral("application/x-www-form-urlencoded"))),
              prop::DontEnum);
    global->define(QStringLiteral("XML"), Value(static_cast<Object*>(xmlC)), prop::DontEnum);
}

} // namespace swf::avm1
