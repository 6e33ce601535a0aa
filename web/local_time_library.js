// The browser's side of the page's local time (src/platform/local_time_web.cpp): the wall clock
// of a moment in a zone the browser knows, the browser's own for an empty name, as year, month,
// day, hour, minute and second into out. 0 when it knows no such zone or moment.
mergeInto(LibraryManager.library, {
  browser_wall_clock: function (ms, zone, out) {
    const date = new Date(ms);
    if (isNaN(date.getTime())) return 0;
    const name = UTF8ToString(zone);
    let fields;
    if (name === "") {
      fields = [date.getFullYear(), date.getMonth() + 1, date.getDate(), date.getHours(),
                date.getMinutes(), date.getSeconds()];
    } else {
      let parts;
      try {
        parts = new Intl.DateTimeFormat("en-US", {
          timeZone: name, hourCycle: "h23", year: "numeric", month: "numeric", day: "numeric",
          hour: "numeric", minute: "numeric", second: "numeric"}).formatToParts(date);
      } catch (e) {
        return 0;
      }
      const part = (type) => Number((parts.find((p) => p.type === type) || {value: NaN}).value);
      fields = [part("year"), part("month"), part("day"), part("hour"), part("minute"),
                part("second")];
    }
    if (fields.some((f) => !Number.isFinite(f))) return 0;
    for (let i = 0; i < 6; i++) HEAP32[(out >> 2) + i] = fields[i];
    return 1;
  },
});
