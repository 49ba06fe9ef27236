// Italian wording of file sizes for the file list.

const number = new Intl.NumberFormat("it-IT", { maximumFractionDigits: 1 });
const UNITS = ["KB", "MB", "GB"];

export function formatSize(bytes) {
  if (bytes < 1024) {
    return `${bytes} byte`;
  }
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${number.format(value)} ${UNITS[unit]}`;
}
