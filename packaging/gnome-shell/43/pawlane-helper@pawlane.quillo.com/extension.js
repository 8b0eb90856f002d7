/* exported init */
// Publishes on the session bus what Pawlane's strip, an X11 window, cannot
// see on Wayland: which monitors a full-screen window covers, and the pointer.
// Event-driven: nothing is sent while nothing changes. GNOME 43 and 44; the
// same helper as an ES module for GNOME 45 and later is in ../../45/.
const { Gio, GLib, Meta } = imports.gi;
const Main = imports.ui.main;

const NAME = 'com.quillo.pawlane.Helper';
const PATH = '/com/quillo/pawlane/Helper';
// Version 1 had PrimaryFullScreen alone, which older apps still read. Since
// version 2 FullScreenMonitors lists the covered monitors' rectangles (x, y,
// width, height in the layout's logical pixels).
const VERSION = 2;
const XML = `<node><interface name="com.quillo.pawlane.Helper">
  <property name="Version" type="u" access="read"/>
  <property name="PrimaryFullScreen" type="b" access="read"/>
  <property name="FullScreenMonitors" type="a(iiii)" access="read"/>
  <signal name="Pointer"><arg name="x" type="i"/><arg name="y" type="i"/></signal>
</interface></node>`;
// At most thirty pointer messages a second.
const POINTER_MS = 34;

class Helper {
    get Version() {
        return VERSION;
    }

    get PrimaryFullScreen() {
        const primary = global.display.get_primary_monitor();
        return primary >= 0 && global.display.get_monitor_in_fullscreen(primary);
    }

    get FullScreenMonitors() {
        return Main.layoutManager.monitors
            .filter(m => global.display.get_monitor_in_fullscreen(m.index))
            .map(m => [m.x, m.y, m.width, m.height]);
    }

    enable() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(XML, this);
        this._dbus.export(Gio.DBus.session, PATH);
        this._fullScreen = this.PrimaryFullScreen;
        this._monitors = JSON.stringify(this.FullScreenMonitors);
        const check = () => {
            const now = this.PrimaryFullScreen;
            if (now !== this._fullScreen) {
                this._fullScreen = now;
                this._dbus.emit_property_changed('PrimaryFullScreen', GLib.Variant.new_boolean(now));
            }
            const monitors = this.FullScreenMonitors;
            const text = JSON.stringify(monitors);
            if (text !== this._monitors) {
                this._monitors = text;
                this._dbus.emit_property_changed('FullScreenMonitors', new GLib.Variant('a(iiii)', monitors));
            }
        };
        this._displaySignal = global.display.connect('in-fullscreen-changed', check);
        this._monitorsSignal = Main.layoutManager.connect('monitors-changed', check);

        this._cursor = Meta.CursorTracker.get_for_display(global.display);
        this._sent = null;
        this._cursorSignal = this._cursor.connect('position-invalidated', () => {
            if (this._timeout)
                return;
            this._timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, POINTER_MS, () => {
                this._timeout = 0;
                const [x, y] = global.get_pointer();
                if (this._sent && this._sent[0] === x && this._sent[1] === y)
                    return GLib.SOURCE_REMOVE;
                this._sent = [x, y];
                this._dbus.emit_signal('Pointer', new GLib.Variant('(ii)', [x, y]));
                return GLib.SOURCE_REMOVE;
            });
        });
        // Last: the app looks at the name, and everything behind it is ready.
        this._owner = Gio.bus_own_name_on_connection(Gio.DBus.session, NAME, Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._owner);
        if (this._timeout)
            GLib.source_remove(this._timeout);
        this._timeout = 0;
        this._cursor.disconnect(this._cursorSignal);
        Main.layoutManager.disconnect(this._monitorsSignal);
        global.display.disconnect(this._displaySignal);
        this._dbus.unexport();
        this._dbus = null;
    }
}

function init() {
    return new Helper();
}
