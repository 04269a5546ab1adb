/*
 * Supplies the browser code behind the timeline plots, the path figures and the panels drawn on
 * opening. It parses the JSON of tl-data, where a move is [start ms, end ms, number, axes], an
 * axis [number, phases] and a phase [from ms, to ms, position, velocity, acceleration, jerk], with
 * phase times counted from the move's start. state() evaluates these for the readout, drawPanel()
 * fills a lazy panel once, and pathFigure() draws axis pairs that have no figure in the page. Each
 * view keeps its time window and cursor in its own closure, and apply() redraws from them. Without
 * the data block nothing runs.
 */
#include "report/timeline.h"

namespace tavoc {

// The values under the pointer, the zoom on time and the keyboard of the
// timeline views. It reads the phases of the data block and evaluates them
// itself, so what it shows is the planned profile, not the drawing.
// ?t=MS&program=N in the page's address puts the cursor there on load (a
// link to a moment of a program).
const char* timeline_script() {
    // The string must begin with a line break: render_report() puts it right behind a CDATA marker
    // commented out with slashes, which would otherwise swallow the first statement. Phase times
    // are in ms but rates are per second, hence the division by 1000: position 100 and velocity
    // 2000 without acceleration or jerk give 100 + 2000 × 0.25 = 600 counts after 250 ms. moveAt()
    // searches by halving, so moves must be in time order; on a shared boundary the earlier one
    // wins. Zooming in stops at 0.2 ms, one sample, or at the whole program if that is shorter.
    return R"JS(
(function(){
  var block=document.getElementById('tl-data');if(!block)return;
  var data;try{data=JSON.parse(block.textContent);}catch(e){return;}
  var NS='http://www.w3.org/2000/svg';
  var UNITS=['counts','counts/s','counts/s\u00b2','counts/s\u00b3'];
  var NAMES=['position','velocity','acceleration','jerk'];
  // The axes of the project file: names, user units (null: counts only).
  var AXES={};try{JSON.parse(document.getElementById('tl-axes').textContent).forEach(function(a){AXES[a.axis]=a;});}catch(e){}
  var PER=['','/s','/s\u00b2','/s\u00b3'];
  function label(axis,cap){var a=AXES[axis];return (cap?'Axis ':'axis ')+axis+(a&&a.name?' ('+a.name+')':'');}
  function esc(s){return String(s).replace(/[&<>"]/g,function(c){return '&#'+c.charCodeAt(0)+';';});}
  function inUnit(axis,v,q){var a=AXES[axis];if(!a||!a.unit||!(a.per>0))return null;return {v:v/a.per,unit:a.unit+PER[q]};}
  function moveAt(prog,t){
    var m=prog.moves,lo=0,hi=m.length-1;
    while(lo<=hi){var mid=(lo+hi)>>1;if(m[mid][1]<t)lo=mid+1;else if(m[mid][0]>t)hi=mid-1;else{
      while(mid>0&&m[mid-1][1]>=t)mid--;return m[mid];}}
    return null;}
  function state(prog,axis,t){
    var m=moveAt(prog,t);if(!m)return null;
    for(var i=0;i!=m[3].length;i++){var a=m[3][i];if(a[0]!==axis)continue;
      var r=t-m[0],ph=a[1];if(!ph.length||r>ph[ph.length-1][1]+1e-9)return null;
      var p=ph[ph.length-1];for(var k=0;k!=ph.length;k++){if(r<=ph[k][1]){p=ph[k];break;}}
      var s=(r-p[0])/1000;
      return {move:m[2],v:[p[2]+p[3]*s+p[4]*s*s/2+p[5]*s*s*s/6,p[3]+p[4]*s+p[5]*s*s/2,p[4]+p[5]*s,p[5]]};}
    return null;}
  function show(v,q){if(q===0)return v.toFixed(3);var a=Math.abs(v);
    if(a===0)return '0';if(a>=1e7||a<1e-3)return v.toExponential(4);return v.toPrecision(6).replace(/\.?0+$/,'');}
  function nice(raw){if(!(raw>0))return 1;var e=Math.pow(10,Math.floor(Math.log10(raw))),f=raw/e;
    return (f<=1?1:f<=2?2:f<=5?5:10)*e;}
  function openMove(n){var d=document.getElementById('move-'+n);if(!d)return;
    d.open=true;if(d.classList.contains('lazy'))drawPanel(d);location.hash='move-'+n;}
  // Panels of a large program: drawn from the data when opened.
  var byMove={};data.forEach(function(p){p.moves.forEach(function(m){byMove[m[2]]=m;});});
  function fmt(v){var a=Math.abs(v);return a===0?'0':a>=1e6||a<1e-3?v.toExponential(3):(+v.toPrecision(6)).toString();}
  function drawPanel(d){
    var m=byMove[+d.getAttribute('data-move')],body=d.querySelector('.lazy-body');
    if(!m||!body||body.getAttribute('data-drawn'))return;body.setAttribute('data-drawn','1');
    var h='',W=720,L=84,R=14,C=112,G=34,T=22,span=m[1]-m[0]||1;
    m[3].forEach(function(ax){
      var ph=ax[1],lo=[1/0,1/0,1/0],hi=[-1/0,-1/0,-1/0],paths=['','',''];
      ph.forEach(function(p){var hs=(p[1]-p[0])/1000;for(var k=0;k<=16;k++){var s=hs*k/16;
        var v=[p[2]+p[3]*s+p[4]*s*s/2+p[5]*s*s*s/6,p[3]+p[4]*s+p[5]*s*s/2,p[4]+p[5]*s];
        for(var q=0;q!=3;q++){lo[q]=Math.min(lo[q],v[q]);hi[q]=Math.max(hi[q],v[q]);}
        {var x=p[0]+(p[1]-p[0])*k/16;for(var q=0;q!=3;q++)paths[q]+=(paths[q]?'L':'M')+x+' '+(-v[q]);}}});
      var svg='<svg class="profile" viewBox="0 0 '+W+' '+(T+3*(C+G))+'" width="'+W+'" height="'+(T+3*(C+G))+'" role="img" aria-label="move '+m[2]+', axis '+ax[0]+'">';
      for(var q=0;q!=3;q++){var top=T+q*(C+G);if(hi[q]-lo[q]<1e-9){lo[q]-=1;hi[q]+=1;}var pad=(hi[q]-lo[q])*0.05;
        svg+='<rect class="frame" x="'+L+'" y="'+top+'" width="'+(W-L-R)+'" height="'+C+'"/>'+
          '<text x="'+(L-4)+'" y="'+(top+10)+'" text-anchor="end">'+fmt(hi[q])+'<\/text>'+
          '<text x="'+(L-4)+'" y="'+(top+C)+'" text-anchor="end">'+fmt(lo[q])+'<\/text>'+
          '<text x="4" y="'+(top+C/2)+'">'+NAMES[q]+'<\/text>'+
          '<svg x="'+L+'" y="'+top+'" width="'+(W-L-R)+'" height="'+C+'" viewBox="0 '+(-hi[q]-pad)+' '+span+' '+(hi[q]-lo[q]+2*pad)+'" preserveAspectRatio="none">'+
          '<path class=series data-series="'+NAMES[q]+'" d="'+paths[q]+'"/><\/svg>';}
      svg+='<text x="'+(W-R)+'" y="'+(T+3*(C+G)-8)+'" text-anchor="end">'+span.toFixed(1)+' ms<\/text><\/svg>';
      var t='<table class="phases"><tr><th>Phase from (ms)<\/th><th>to (ms)<\/th><th>position at the start (counts)<\/th><th>velocity (counts/s)<\/th><th>acceleration (counts/s\u00b2)<\/th><th>jerk (counts/s\u00b3)<\/th><\/tr>';
      // Counts, and beside them the user's unit where the project file gives one.
      var cell=function(v,q){var u=inUnit(ax[0],v,q);return '<td class="n">'+fmt(v)+(u?' <span class="user">('+fmt(u.v)+' '+esc(u.unit)+')<\/span>':'')+'<\/td>';};
      ph.forEach(function(p){t+='<tr><td class="n">'+p[0].toFixed(1)+'<\/td><td class="n">'+p[1].toFixed(1)+'<\/td>'+cell(p[2],0)+cell(p[3],1)+cell(p[4],2)+cell(p[5],3)+'<\/tr>';});
      var sc=AXES[ax[0]]&&AXES[ax[0]].scale;
      h+='<div class="axis"><h4>'+esc(label(ax[0],true))+(sc?' \u00b7 <span class="note">'+esc(sc)+'<\/span>':'')+'<\/h4>'+svg+t+'<\/table><\/div>';});
    body.innerHTML=h;}
  var lazy=document.querySelectorAll('details.lazy');
  for(var li=0;li!=lazy.length;li++)(function(d){d.addEventListener('toggle',function(){if(d.open)drawPanel(d);});
    if(d.open)drawPanel(d);})(lazy[li]);
  // Printing opens every panel (the page's other script): draw them first,
  // as the toggle events would come too late for the print.
  window.addEventListener('beforeprint',function(){for(var i=0;i!=lazy.length;i++)drawPanel(lazy[i]);});
  // The path view's pair of axes: one figure shown, chosen from a list, and
  // across and up swapped by a button. A pair the page does not carry (a
  // large program carries the first one only) or a swapped one is drawn
  // here from the timeline's data as the page's own figures are: at the
  // servo sample, thinned to a bounded number of points, an axis held at its
  // end once its block is over.
  function endOf(ph){return ph[ph.length-1][1];}
  function posAt(ph,t){var p=ph[ph.length-1];for(var k=0;k!=ph.length;k++){if(t<=ph[k][1]){p=ph[k];break;}}
    var s=(Math.min(t,p[1])-p[0])/1000;return p[2]+p[3]*s+p[4]*s*s/2+p[5]*s*s*s/6;}
  function num6(v){return String(+(+v).toPrecision(6));}
  function pathFigure(prog,xa,ya){
    var total=0;prog.moves.forEach(function(m){total+=Math.round(m[1]*5)-Math.round(m[0]*5);});
    var least=Math.max(1,Math.ceil(total/10000)),moves=[],lo=[1/0,1/0],hi=[-1/0,-1/0];
    prog.moves.forEach(function(m){if(moves.length===2000)return;var bx=null,by=null;
      m[3].forEach(function(a){if(a[0]===xa)bx=a[1];if(a[0]===ya)by=a[1];});
      if(!bx||!by||!bx.length||!by.length)return;
      var nx=Math.round(endOf(bx)*5),ny=Math.round(endOf(by)*5),n=Math.max(nx,ny),step=Math.max(1,Math.ceil(n/400),least),pts=[];
      for(var i=0;;i=Math.min(i+step,n)){var q=[posAt(bx,i/5),posAt(by,i/5)];pts.push(q);
        for(var c=0;c!=2;c++){lo[c]=Math.min(lo[c],q[c]);hi[c]=Math.max(hi[c],q[c]);}if(i===n)break;}
      var a=[posAt(bx,0),posAt(by,0)],b=[posAt(bx,endOf(bx)),posAt(by,endOf(by))],dx=b[0]-a[0],dy=b[1]-a[1],l2=dx*dx+dy*dy,dev=0;
      pts.forEach(function(q){var u=l2>0?Math.min(1,Math.max(0,((q[0]-a[0])*dx+(q[1]-a[1])*dy)/l2)):0;
        dev=Math.max(dev,Math.hypot(q[0]-a[0]-u*dx,q[1]-a[1]-u*dy));});
      moves.push({move:m[2],n:n,step:step,pts:pts,a:a,b:b,dev:dev,stop:nx===ny?-1:Math.min(nx,ny),first:nx<ny?0:1});});
    var xl=esc(label(xa)),yl=esc(label(ya)),lim=[AXES[xa]&&AXES[xa].min,AXES[xa]&&AXES[xa].max,AXES[ya]&&AXES[ya].min,AXES[ya]&&AXES[ya].max];
    var h='<figure class="path drawn" data-axes="'+xa+','+ya+'"><figcaption>Path of '+xl+' across and '+yl+' up, in counts<\/figcaption>';
    if(!moves.length)return h+'<p>No planned move the page carries names both '+xl+' and '+yl+'.<\/p><\/figure>';
    for(var c=0;c!=4;c++)if(typeof lim[c]==='number'){var k=c>>1;lo[k]=Math.min(lo[k],lim[c]);hi[k]=Math.max(hi[k],lim[c]);}
    var W=1000,H=520,L=84,R=14,T=14,B=40,pw=W-L-R,ph=H-T-B,sx=Math.max(hi[0]-lo[0],1)*1.08,sy=Math.max(hi[1]-lo[1],1)*1.08;
    if(sx/sy<pw/ph)sx=sy*pw/ph;else sy=sx*ph/pw;
    var x0=(lo[0]+hi[0]-sx)/2,y0=(lo[1]+hi[1]-sy)/2,sc=pw/sx,X=function(v){return L+(v-x0)*sc;},Y=function(v){return T+ph-(v-y0)*sc;};
    var d1=function(v){return v.toFixed(1);},st=nice(sx/8);
    h+='<svg class="path-plot" viewBox="0 0 '+W+' '+H+'" width="'+W+'" height="'+H+'" role="img" aria-label="path of '+xl+' and '+yl+'">';
    for(var i=0;i<40;i++){var t=Math.ceil(x0/st)*st+i*st;if(t>x0+sx)break;
      h+='<line class="grid" x1="'+X(t)+'" x2="'+X(t)+'" y1="'+T+'" y2="'+(T+ph)+'"/><text x="'+X(t)+'" y="'+(T+ph+14)+'" text-anchor="middle">'+num6(t)+'<\/text>';}
    for(var i=0;i<40;i++){var t=Math.ceil(y0/st)*st+i*st;if(t>y0+sy)break;
      h+='<line class="grid" x1="'+L+'" x2="'+(L+pw)+'" y1="'+Y(t)+'" y2="'+Y(t)+'"/><text x="'+(L-4)+'" y="'+(Y(t)+4)+'" text-anchor="end">'+num6(t)+'<\/text>';}
    var title=function(a){var u=AXES[a]&&AXES[a].scale;return esc(label(a))+' (counts'+(u?'; '+esc(u):'')+')';};
    h+='<rect class="frame" x="'+L+'" y="'+T+'" width="'+pw+'" height="'+ph+'"/><text x="'+(L+pw)+'" y="'+(H-4)+'" text-anchor="end">'+title(xa)+
      '<\/text><text x="12" y="'+(T+ph/2)+'" text-anchor="middle" transform="rotate(-90 12 '+(T+ph/2)+')">'+title(ya)+'<\/text>'+
      '<svg class="path-data" x="'+L+'" y="'+T+'" width="'+pw+'" height="'+ph+'" viewBox="'+x0+' '+(-(y0+sy))+' '+sx+' '+sy+'" preserveAspectRatio="none"><g class="path-limits">';
    for(var c=0;c!=4;c++){if(typeof lim[c]!=='number')continue;var v=lim[c],ax=c<2?xa:ya;
      var e=c<2?[v,lim[2]!=null?lim[2]:y0,v,lim[3]!=null?lim[3]:y0+sy]:[lim[0]!=null?lim[0]:x0,v,lim[1]!=null?lim[1]:x0+sx,v];
      h+='<line data-limit="'+(c%2?'max':'min')+'" data-axis="'+ax+'" x1="'+e[0]+'" y1="'+(-e[1])+'" x2="'+e[2]+'" y2="'+(-e[3])+'"><title>'+(c%2?'largest':'least')+
        ' position of '+esc(label(ax))+' in the project file: '+v+' counts<\/title><\/line>';}
    h+='<\/g>';
    moves.forEach(function(m){if(m.dev*sc<0.5)return;var s='x1="'+d1(m.a[0])+'" y1="'+d1(-m.a[1])+'" x2="'+d1(m.b[0])+'" y2="'+d1(-m.b[1])+'"';
      h+='<line class="path-band" '+s+' stroke-width="'+2*m.dev+'"><title>move '+m.move+': within '+num6(m.dev)+' counts of its straight segment<\/title><\/line><line class="path-segment" '+s+'/>';});
    var stops='';
    moves.forEach(function(m){var split=m.stop<0?m.pts.length:Math.min(m.pts.length,Math.floor(m.stop/m.step)+1),solid='',held='';
      m.pts.forEach(function(q,i){var p=d1(q[0])+','+d1(-q[1])+' ';if(i<split)solid+=p;if(i+1>=split)held+=p;});
      h+='<polyline class="path-samples" data-move="'+m.move+'" data-axes="'+xa+','+ya+'" data-step="'+m.step+'" data-samples="'+m.n+'" points="'+solid+'"><title>move '+m.move+'<\/title><\/polyline>';
      if(m.stop>=0&&split<m.pts.length)h+='<polyline class="path-held" points="'+held+'"/>';
      if(m.stop>=0){var q=m.pts[Math.min(m.pts.length-1,Math.floor(m.stop/m.step))],who=m.first===0?xl:yl;
        stops+='<g class="path-stop"><circle cx="'+X(q[0])+'" cy="'+Y(q[1])+'" r="5"/><text x="'+(X(q[0])+8)+'" y="'+(Y(q[1])-6)+'">'+who+' ends<\/text><title>move '+m.move+': '+who+
          ' reaches its end at '+num6(m.stop/5)+' ms, the other at '+num6(m.n/5)+' ms<\/title><\/g>';}});
    return h+'<\/svg>'+stops+'<\/svg><p class="legend">Drawn by the page from the timeline\'s data, as the figure of the first pair: blue the planned path (one point every '+
      (moves[0].step===1?'servo sample':'few servo samples')+'), grey the straight segment where the path leaves it, shaded the band of its largest deviation, a circle where one axis '+
      'reaches the end of its block first (then dashed: that axis drawn held at its end position, which the record does not state), red dashed the travel limits of the project file.<\/p><\/figure>';}
  var pv=document.querySelectorAll('div.path-views');
  for(var pi=0;pi!=pv.length;pi++)(function(box){
    var prog=data[+box.closest('div.timeline').getAttribute('data-index')];if(!prog||prog.axes.length<2)return;
    var figs=box.querySelectorAll('figure.path'),byAxes={};
    for(var i=0;i!=figs.length;i++){byAxes[figs[i].getAttribute('data-axes')]=figs[i];
      var d=figs[i].parentNode;if(d!==box){box.insertBefore(figs[i],d);d.parentNode.removeChild(d);}}
    var pairs=[];for(var i=0;i!=prog.axes.length;i++)for(var j=i+1;j<prog.axes.length;j++)pairs.push([prog.axes[i],prog.axes[j]]);
    var tools=box.querySelector('.path-tools'),sel=document.createElement('select'),swap=document.createElement('button'),drawn=null,turned=false;
    if(pairs.length>1){var lab=document.createElement('label');lab.textContent='Path of ';lab.appendChild(sel);tools.appendChild(lab);}
    pairs.forEach(function(p,i){var o=document.createElement('option');o.value=String(i);o.textContent=label(p[0])+' and '+label(p[1]);sel.appendChild(o);});
    swap.type='button';swap.textContent='swap across and up';tools.appendChild(swap);
    function pick(){var p=pairs[+sel.value||0],xa=turned?p[1]:p[0],ya=turned?p[0]:p[1],f=byAxes[xa+','+ya];
      for(var i=0;i!=figs.length;i++)figs[i].style.display=figs[i]===f?'':'none';
      if(drawn){drawn.parentNode.removeChild(drawn);drawn=null;}
      if(!f){var t=document.createElement('div');t.innerHTML=pathFigure(prog,xa,ya);drawn=t.firstChild;tools.parentNode.insertBefore(drawn,tools.nextSibling);}}
    sel.addEventListener('change',pick);swap.addEventListener('click',function(){turned=!turned;pick();});})(pv[pi]);
  var views=document.querySelectorAll('div.timeline');
  for(var vi=0;vi!=views.length;vi++)(function(view){
    var prog=data[+view.getAttribute('data-index')];if(!prog||!prog.axes.length)return;
    var box=view.querySelector('.tl-views'),out=view.querySelector('.tl-readout');
    var svgs=view.querySelectorAll('svg.tl-plot');
    var z={t0:0,t1:prog.span>0?prog.span:1},cursor=null,full=z.t1;
    var tools=view.querySelector('.tl-tools'),range=document.createElement('span');
    [['zoom in',0.5],['zoom out',2],['whole program',0]].forEach(function(b){
      var e=document.createElement('button');e.type='button';e.textContent=b[0];
      e.addEventListener('click',function(){zoom(b[1],cursor!==null?cursor:(z.t0+z.t1)/2);});
      tools.appendChild(e);});
    tools.appendChild(range);
    var lines=[];
    for(var i=0;i!=svgs.length;i++){var l=document.createElementNS(NS,'line');l.setAttribute('class','tl-cursor');
      var vb=svgs[i].viewBox.baseVal;l.setAttribute('y1','20');l.setAttribute('y2',String(vb.height-24));
      l.style.display='none';svgs[i].appendChild(l);lines.push(l);}
    function left(s){return +s.getAttribute('data-left');}
    function width(s){return +s.getAttribute('data-width');}
    function px(s,t){return left(s)+(t-z.t0)/(z.t1-z.t0)*width(s);}
    function apply(){
      for(var i=0;i!=svgs.length;i++){var s=svgs[i];
        var inner=s.querySelectorAll('svg.tl-data');
        for(var k=0;k!=inner.length;k++){var b=inner[k].viewBox.baseVal;
          inner[k].setAttribute('viewBox',z.t0+' '+b.y+' '+(z.t1-z.t0)+' '+b.height);}
        var gaps=s.querySelectorAll('g[data-t]');
        for(var k=0;k!=gaps.length;k++){var t=+gaps[k].getAttribute('data-t'),x=px(s,t);
          var vis=t>=z.t0-1e-9&&t<=z.t1+1e-9;gaps[k].style.display=vis?'':'none';
          var ln=gaps[k].querySelector('line'),tx=gaps[k].querySelector('text');
          var dx=/tl-move/.test(gaps[k].getAttribute('class'))?3:0;
          ln.setAttribute('x1',x);ln.setAttribute('x2',x);tx.setAttribute('x',x+dx);}
        var ticks=s.querySelector('g.tl-ticks');while(ticks.firstChild)ticks.removeChild(ticks.firstChild);
        var step=nice((z.t1-z.t0)/8),dec=Math.max(0,-Math.floor(Math.log10(step)+1e-9));
        for(var t=Math.ceil(z.t0/step)*step;t<=z.t1+step*1e-9;t+=step){var e=document.createElementNS(NS,'text');
          e.setAttribute('x',px(s,t));e.setAttribute('y',ticks.getAttribute('data-y'));
          e.setAttribute('text-anchor','middle');e.textContent=t.toFixed(dec);ticks.appendChild(e);}}
      range.textContent=' showing '+z.t0.toFixed(1)+' to '+z.t1.toFixed(1)+' ms of '+full.toFixed(1)+' ms';
      place();}
    function zoom(f,at){
      var w=f===0?full:Math.min(full,Math.max((z.t1-z.t0)*f,0.2));
      var c=f===0?w/2:at,frac=f===0?0.5:(at-z.t0)/(z.t1-z.t0);
      var t0=Math.min(Math.max(c-frac*w,0),full-w);z={t0:t0,t1:t0+w};apply();}
    function place(){
      for(var i=0;i!=svgs.length;i++){var vis=cursor!==null&&cursor>=z.t0&&cursor<=z.t1;
        lines[i].style.display=vis?'':'none';if(vis){var x=px(svgs[i],cursor);
        lines[i].setAttribute('x1',x);lines[i].setAttribute('x2',x);}}}
    function setCursor(t){
      cursor=Math.min(Math.max(t,0),full);place();
      var h='<table><tr><th>t = <span class="tl-t">'+cursor.toFixed(3)+'<\/span> ms<\/th>';
      for(var q=0;q!=4;q++)h+='<th>'+NAMES[q]+' ('+UNITS[q]+')<\/th>';h+='<th>move<\/th><\/tr>';
      for(var a=0;a!=prog.axes.length;a++){var ax=prog.axes[a],st=state(prog,ax,cursor);
        h+='<tr data-axis="'+ax+'"><th>'+esc(label(ax))+'<\/th>';
        for(var q=0;q!=4;q++){if(!st){h+='<td>\u2014<\/td>';continue;}var u=inUnit(ax,st.v[q],q);
          h+='<td class="n" data-q="'+NAMES[q]+'" data-value="'+st.v[q]+'"'+(u?' data-user="'+u.v+'"':'')+'>'+show(st.v[q],q)+
            (u?'<br/><span class="user">'+show(u.v,1)+' '+esc(u.unit)+'<\/span>':'')+'<\/td>';}
        h+='<td>'+(st?'<a href="#move-'+st.move+'">move '+st.move+'<\/a>':'no planned move')+'<\/td><\/tr>';}
      out.innerHTML=h+'<\/table>';}
    function timeAt(s,ev){var p=s.createSVGPoint();p.x=ev.clientX;p.y=ev.clientY;
      var m=s.getScreenCTM();if(!m)return null;p=p.matrixTransform(m.inverse());
      return z.t0+(p.x-left(s))/width(s)*(z.t1-z.t0);}
    var drag=null;
    for(var i=0;i!=svgs.length;i++)(function(s){
      s.addEventListener('mousemove',function(ev){var t=timeAt(s,ev);if(t===null)return;
        if(drag){var d=drag.t-t;if(Math.abs(d)>0){drag.moved=true;var w=z.t1-z.t0;
          var t0=Math.min(Math.max(z.t0+d,0),full-w);z={t0:t0,t1:t0+w};apply();}return;}
        setCursor(t);});
      s.addEventListener('mousedown',function(ev){var t=timeAt(s,ev);if(t!==null)drag={t:t,moved:false};});
      s.addEventListener('mouseup',function(ev){var d=drag;drag=null;if(d&&!d.moved){var t=timeAt(s,ev);
        var m=t===null?null:moveAt(prog,t);if(m)openMove(m[2]);}});
      s.addEventListener('mouseleave',function(){drag=null;});
      s.addEventListener('wheel',function(ev){var t=timeAt(s,ev);if(t===null)return;ev.preventDefault();
        zoom(ev.deltaY<0?0.8:1.25,t);},{passive:false});})(svgs[i]);
    box.addEventListener('keydown',function(ev){var w=z.t1-z.t0,c=cursor!==null?cursor:z.t0;
      if(ev.key==='ArrowRight'||ev.key==='ArrowLeft'){var d=(ev.shiftKey?w/10:w/100)*(ev.key==='ArrowLeft'?-1:1);
        setCursor(c+d);if(cursor>z.t1||cursor<z.t0){var t0=Math.min(Math.max(cursor-w/2,0),full-w);z={t0:t0,t1:t0+w};apply();}ev.preventDefault();}
      else if(ev.key==='+'||ev.key==='='){zoom(0.5,c);ev.preventDefault();}
      else if(ev.key==='-'){zoom(2,c);ev.preventDefault();}
      else if(ev.key==='0'){zoom(0,0);ev.preventDefault();}
      else if(ev.key==='Enter'&&cursor!==null){var m=moveAt(prog,cursor);if(m)openMove(m[2]);}});
    apply();
    var q=/[?&]t=([0-9.]+)/.exec(location.search),pn=/[?&]program=([0-9]+)/.exec(location.search);
    if(q&&(pn?+pn[1]:1)===+view.getAttribute('data-index')+1)setCursor(+q[1]);
  })(views[vi]);
})();
)JS";
}

}  // namespace tavoc
