// Back to the destination folder after it went away: its field comes into
// view with the focus, and the desktop's folder dialog opens as from the
// field's own "Scegli cartella" (folder.js), unless that is busy already.
// Where no dialog can open the field stays focused, to type the path.

export function chooseFolderAgain() {
  const field = document.getElementById("dest-folder");
  const chooser = document.getElementById("choose-folder");
  field.scrollIntoView({ block: "center" });
  field.focus();
  if (!chooser.disabled) {
    chooser.click();
  }
}
