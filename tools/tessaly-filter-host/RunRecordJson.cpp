/*
 * Turns the record of plug-in runs into one JSON text for a person to read. runRecordToJson writes
 * the document's layout, hands each run to writeRun, then adds the peak memory of the process;
 * both push keys and values into one Json writer that appends to a single string. The writer keeps
 * a stack of open brackets and two flags, from which it works out commas, line breaks and indent,
 * so the order of calls is the order of the output. Callers must pair open with close and follow a
 * key with exactly one value.
 */
#include "RunRecordJson.h"

#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace tessaly::filterhost
{

namespace
{
    /** A small JSON writer for a person to read: every key of an object and every object in an array
        on a line of its own, arrays of plain values on one line; commas are placed for us. */
    class Json
    {
    public:
        // Starts a member of the innermost open object, so an object must be open. The value is
        // left to the next call, which can be chained on.
        Json& key (const std::string& name)
        {
            separate();
            newLine (frames.size());
            // Tells close() to put the closing bracket on a line of its own, and separate() to
            // drop the space after the comma.
            frames.back().broken = true;
            string (name);
            text += ": ";
            // The value that follows belongs to this key, so separate() must not put a comma
            // before it.
            pendingValue = true;
            return *this;
        }
        Json& open (char bracket)
        {
            // An object inside an array gets its own line; one that follows a key stays on the
            // key's line. The outermost object has no frame around it, hence the test for an empty
            // stack before back().
            const bool inArray = ! frames.empty() && ! frames.back().object;
            separate();
            if (inArray && bracket == '{')
            {
                newLine (frames.size());
                frames.back().broken = true;
            }
            text += bracket;
            frames.push_back ({ bracket == '{', false });
            // Nothing stands inside the new bracket yet, so its first member or element goes
            // without a comma.
            first = true;
            return *this;
        }
        Json& close (char bracket)
        {
            // The frame being closed is still on the stack, so one level less gives the indent of
            // the line that opened it. An empty array was never broken and comes out as [].
            if (frames.back().broken)
                newLine (frames.size() - 1);
            frames.pop_back();
            text += bracket;
            // The closed object or array is itself an item of what surrounds it, so the next
            // sibling needs a comma even if the brackets were empty.
            first = false;
            return *this;
        }
        // Callers cast other integer types to long long: an int converts equally well to long
        // long, double or bool, and the call would be ambiguous.
        Json& value (long long number)
        {
            separate();
            text += std::to_string (number);
            return *this;
        }
        Json& value (double number)
        {
            separate();
            char buffer[32];
            // Three decimals are kept: 1.23456 is written as 1.235.
            std::snprintf (buffer, sizeof (buffer), "%.3f", number);
            text += buffer;
            return *this;
        }
        // A C string passed to value() would land here, since the built-in conversion from pointer
        // to bool beats building a std::string; such text has to be wrapped in std::string first.
        Json& value (bool flag)
        {
            separate();
            text += flag ? "true" : "false";
            return *this;
        }
        Json& value (const std::string& s)
        {
            separate();
            string (s);
            return *this;
        }
        Json& null()
        {
            separate();
            text += "null";
            return *this;
        }
        // Writes the edges in the order top, left, bottom, right, so top 0, left 10, bottom 50 and
        // right 90 read [0, 10, 50, 90].
        Json& rect (const Rect& r)
        {
            open ('[');
            value ((long long) r.top)
                .value ((long long) r.left)
                .value ((long long) r.bottom)
                .value ((long long) r.right);
            return close (']');
        }
        // Keeps two cases apart: no descriptor gives null, a descriptor without entries gives {}.
        Json& items (const std::optional<DescriptorItems>& descriptor)
        {
            if (! descriptor)
                return null();
            open ('{');
            for (const auto& [k, v] : *descriptor)
                key (keyToText (k)).value (v);
            return close ('}');
        }

        std::string text;

    private:
        // Decides on the comma before whatever is written next. There is none after a key or at
        // the start of a bracket; otherwise a broken frame gets a bare comma, because a line break
        // follows, and an inline one gets a comma and a space, as in [1, 2].
        void separate()
        {
            if (pendingValue)
                pendingValue = false;
            else if (! first)
                text += frames.empty() || frames.back().broken ? "," : ", ";
            first = false;
        }

        // Two spaces per open bracket: a key inside two open brackets is indented by four.
        void newLine (size_t depth)
        {
            text += '\n';
            text.append (depth * 2, ' ');
        }

        // One open bracket: object tells { from [, and broken records that its content has been
        // spread over lines.
        struct Frame
        {
            bool object, broken;
        };
        std::vector<Frame> frames;

        void string (const std::string& s)
        {
            text += '"';
            // Read as unsigned, so bytes from 0x80 up are not taken for negative numbers and
            // escaped as control characters.
            for (unsigned char c : s)
            {
                if (c == '"' || c == '\\')
                    (text += '\\') += (char) c;
                else if (c < 0x20)
                {
                    char buffer[8];
                    std::snprintf (buffer, sizeof (buffer), "\\u%04x", c);
                    text += buffer;
                }
                else
                    text += (char) c; // UTF-8 passes through
            }
            text += '"';
        }

        // first means that nothing stands before the next item in the current bracket;
        // pendingValue means that a key has been written and waits for its value.
        bool first = true, pendingValue = false;
    };

    // Adds one element to the open runs array. Empty lists still appear, as [], so a reader finds
    // the same keys in every run.
    void writeRun (Json& json, const RunRecord& run)
    {
        json.open ('{');
        json.key ("calls").open ('[');
        for (const auto& call : run.calls)
        {
            json.open ('{');
            json.key ("selector").value ((long long) call.selector);
            json.key ("name").value (std::string (selectorName (call.selector)));
            json.key ("result").value ((long long) call.result);
            json.key ("ms").value (call.milliseconds);
            json.close ('}');
        }
        json.close (']');

        json.key ("advanceState").open ('[');
        for (const auto& a : run.advances)
        {
            json.open ('{');
            json.key ("during").value (a.during);
            json.key ("by").value (std::string (a.byPlugin ? "plugin" : "host"));
            json.key ("result").value ((long long) a.result);
            json.key ("inRect").rect (a.inRect);
            json.key ("outRect").rect (a.outRect);
            json.key ("maskRect").rect (a.maskRect);
            json.key ("inPlanes")
                .open ('[')
                .value ((long long) a.inLoPlane)
                .value ((long long) a.inHiPlane)
                .close (']');
            json.key ("outPlanes")
                .open ('[')
                .value ((long long) a.outLoPlane)
                .value ((long long) a.outHiPlane)
                .close (']');
            json.key ("planes").value ((long long) a.planes);
            json.key ("inRowBytes").value ((long long) a.inRowBytes);
            json.key ("outRowBytes").value ((long long) a.outRowBytes);
            json.key ("maskRowBytes").value ((long long) a.maskRowBytes);
            json.key ("committed");
            // null marks an advance without a committed rectangle; the key is there either way.
            if (a.committed)
                json.rect (*a.committed);
            else
                json.null();
            json.close ('}');
        }
        json.close (']');

        json.key ("playInfo").value ((long long) run.playInfo);
        json.key ("descriptorSent").items (run.descriptorSent);
        json.key ("descriptorWritten").items (run.descriptorWritten);
        json.key ("recordInfo").value ((long long) run.recordInfo);
        json.key ("dataSlotHandle").value ((long long) run.dataSlotHandle);

        json.key ("handles").open ('[');
        for (const auto& fault : run.handleFaults)
        {
            json.open ('{');
            json.key ("kind").value (fault.kind);
            json.key ("handle").value ((long long) fault.handle);
            json.key ("size").value ((long long) fault.size);
            json.key ("madeBy").value (fault.madeBy);
            json.key ("madeIn").value (fault.madeIn);
            json.key ("call").value (fault.call);
            json.close ('}');
        }
        json.close (']');
        json.key ("guards").open ('[');
        for (const auto& fault : run.guardFaults)
        {
            json.open ('{');
            json.key ("buffer").value (fault.buffer);
            json.key ("call").value (fault.call);
            json.key ("firstByte").value ((long long) fault.firstByte);
            json.close ('}');
        }
        json.close (']');
        json.key ("unclosedReaders").value ((long long) run.unclosedReaders);
        json.key ("unclosedWriters").value ((long long) run.unclosedWriters);

        json.key ("suites").open ('{');
        json.key ("acquired").value ((long long) run.suitesAcquired);
        json.key ("released").value ((long long) run.suitesReleased);
        json.key ("refused").value ((long long) run.suitesRefused);
        json.close ('}');
        json.key ("procedureCalls").open ('{');
        json.key ("abort").value ((long long) run.abortCalls);
        json.key ("progress").value ((long long) run.progressCalls);
        json.key ("display").value ((long long) run.displayCalls);
        json.close ('}');

        json.key ("exchangeFolder").open ('{');
        json.key ("path").value (run.exchangeFolder);
        json.key ("exists").value (run.exchangeFolderExists);
        json.key ("entries").open ('[');
        for (const auto& e : run.exchangeEntries)
        {
            json.open ('{');
            json.key ("name").value (e.name);
            json.key ("size").value (e.size);
            json.close ('}');
        }
        json.close (']');
        json.close ('}');

        json.key ("alerts").open ('[');
        for (const auto& a : run.alerts)
        {
            json.open ('{');
            json.key ("message").value (a.message);
            json.key ("informativeText").value (a.informativeText);
            json.key ("buttons").open ('[');
            for (const auto& b : a.buttons)
                json.value (b);
            json.close (']');
            json.key ("pressed").value (a.pressed);
            json.close ('}');
        }
        json.close (']');

        json.key ("timedOut").value (run.timedOut);
        json.key ("totalMs").value (run.totalMilliseconds);
        json.key ("clean").value (run.clean());
        json.close ('}');
    }
} // namespace

std::string runRecordToJson (const std::string& plugin, const HostDocument& document,
                             const std::vector<RunRecord>& runs)
{
    Json json;
    json.open ('{');
    json.key ("plugin").value (plugin);
    json.key ("document").open ('{');
    json.key ("width").value ((long long) document.width);
    json.key ("height").value ((long long) document.height);
    json.key ("imageMode").value ((long long) document.imageMode);
    json.key ("planes").value ((long long) document.planes);
    // Bits per sample, from the bytes: 2 bytes give 16.
    json.key ("depth").value ((long long) document.bytesPerSample * 8);
    json.key ("maxSample").value ((long long) document.maxSample());
    json.close ('}');
    json.key ("runs").open ('[');
    for (const auto& run : runs)
        writeRun (json, run);
    json.close (']');
    // Starts out zeroed, so a failed getrusage call reports 0 instead of stray memory.
    struct rusage usage
    {
    };
    ::getrusage (RUSAGE_SELF, &usage);
    // Linux gives this figure in KiB. It is the highest point of the whole process so far, so it
    // covers the runs together and cannot be split between them.
    json.key ("peakResidentKiB").value ((long long) usage.ru_maxrss);
    json.close ('}');
    return json.text + "\n";
}

} // namespace tessaly::filterhost
